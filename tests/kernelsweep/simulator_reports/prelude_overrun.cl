/* Lines a tool put before the user's */
#define P1 1
#define P2 2
uint prelude_fn(local uint* s, uint i) {
  s[i + 64] = i;
  return i;
}
#line 1 "user.cl"
/* A local array of 4 Words indexed by the global id, and a store past the
 * end of the output buffer. */
kernel void overrun(global uint* out, uint shift)
{
    local uint tmp[4];
    uint gid = (uint)get_global_id(0);
    tmp[gid] = gid; prelude_fn(tmp, gid);
    out[gid + shift] = gid;
}
