/* No barrier between the stores to local memory and the neighbour's read,
 * and every work-item writes Word 0. */
kernel void neighbour_without_barrier(global uint* out, uint factor)
{
    local uint staged[8];
    uint lid = (uint)get_local_id(0);
    staged[lid] = lid * factor;
    out[get_global_id(0)] = staged[(lid + 1) % 8];
    out[0] = lid;
}
