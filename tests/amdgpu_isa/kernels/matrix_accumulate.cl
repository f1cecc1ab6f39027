// A kernel that accumulates in matrix instructions, which keep their
// accumulators in AGPRs on gfx908 and gfx90a.

typedef float float32 __attribute__((ext_vector_type(32)));

__kernel void Accumulate(__global float32* out, __global const float* a) {
    const size_t i = get_global_id(0);
    float32 acc = out[i];
    for (int k = 0; k < 8; ++k) acc = __builtin_amdgcn_mfma_f32_32x32x1f32(a[i + k], a[i + k + 1], acc, 0, 0, 0);
    out[i] = acc;
}
