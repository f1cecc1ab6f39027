/* A private array passed to a function whose pointer has no address space:
 * under OpenCL 2.0 a cast to the generic address space. */
void store(uint* p, uint v) { p[0] = v; }

kernel void through_generic_pointer(global uint* out, uint v)
{
    uint x[2];
    store(&x[0], v);
    out[get_global_id(0)] = x[0];
}
