/* A local array of 4 Words indexed by the global id, and a store past the
 * end of the output buffer. */
kernel void overrun(global uint* out, uint shift)
{
    local uint tmp[4];
    uint gid = (uint)get_global_id(0);
    tmp[gid] = gid;
    out[gid + shift] = gid;
}
