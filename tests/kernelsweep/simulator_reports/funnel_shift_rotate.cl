/* A rotate written as a pair of shifts, which the optimiser turns into a
 * funnel-shift intrinsic. */
ulong rotl(ulong x, uint n) { return (x << n) | (x >> (64 - n)); }

kernel void rotate_words(global ulong* out, uint n)
{
    out[get_global_id(0)] = rotl(out[get_global_id(0)], n);
}
