/* A local counter that no work-item sets to 0 before the increments, and a
 * private array read before it is written. */
kernel void counter_never_zeroed(global uint* out, uint limit)
{
    local uint next;
    uint slot = atomic_inc(&next);
    barrier(CLK_LOCAL_MEM_FENCE);
    uint spare[4];
    out[get_global_id(0)] = slot + spare[get_global_id(0) % 4];
    if (next > limit) out[0] = 1;
}
