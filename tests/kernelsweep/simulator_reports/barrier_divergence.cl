/* Spare work-items return before the barrier that the others wait at. */
kernel void spare_items_return_early(global uint* out, uint itemsToDerive)
{
    local uint staged[64];
    uint lid = (uint)get_local_id(0);
    if (get_global_id(0) >= itemsToDerive) return;
    staged[lid] = lid;
    barrier(CLK_LOCAL_MEM_FENCE);
    out[get_global_id(0)] = staged[63 - lid];
}
