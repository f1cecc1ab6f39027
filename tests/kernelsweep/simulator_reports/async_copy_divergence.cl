/* A copy into local memory that only some work-items of the group start. */
kernel void copy_by_some(global uint* out, uint copiers)
{
    local uint staged[8];
    if (get_local_id(0) < copiers) {
        event_t done = async_work_group_copy(staged, out, 8, 0);
        wait_group_events(1, &done);
    }
    out[get_global_id(0)] = staged[0];
}
