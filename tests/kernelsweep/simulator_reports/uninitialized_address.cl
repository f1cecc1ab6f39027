/* An index read from local memory that no work-item wrote. */
kernel void index_never_written(global uint* out, uint count)
{
    local uint where;
    uint w = where;
    uint table[4] = {1, 2, 3, count};
    out[w % count] = table[w % 4];
    uint x = out[(w + 1) % count];
    out[get_global_id(0)] = x;
}
