/* Scratch memory indexed by the local id, shared by every work-group. */
kernel void shared_scratch(global uint* out, global uint* scratch)
{
    uint gid = (uint)get_global_id(0);
    scratch[get_local_id(0)] = gid;
    out[gid] = scratch[get_local_id(0)];
}
