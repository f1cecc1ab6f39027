// Kernels whose uniform arguments all stay live in scalar registers through
// their loop: 72 to 96 arguments span the SGPR steps of gfx8/gfx9 occupancy
// (80, 88 and 100 SGPRs) and, at the top, spill SGPRs.

#define ARGS8(p) uint p##0, uint p##1, uint p##2, uint p##3, uint p##4, uint p##5, uint p##6, uint p##7
#define MIX(v) x = (x ^ (v)) * 0x01000193u;
#define MIX8(p) MIX(p##0) MIX(p##1) MIX(p##2) MIX(p##3) MIX(p##4) MIX(p##5) MIX(p##6) MIX(p##7)
#define LOOP(mixes)                                   \
    uint x = get_global_id(0);                        \
    for (uint r = 0; r < out[0]; ++r) {               \
        mixes                                         \
    }                                                 \
    out[get_global_id(0)] = x;

__kernel void Uniform72(__global uint* out, ARGS8(a), ARGS8(b), ARGS8(c), ARGS8(d), ARGS8(e), ARGS8(f), ARGS8(g),
                        ARGS8(h), ARGS8(i)) {
    LOOP(MIX8(a) MIX8(b) MIX8(c) MIX8(d) MIX8(e) MIX8(f) MIX8(g) MIX8(h) MIX8(i))
}

__kernel void Uniform80(__global uint* out, ARGS8(a), ARGS8(b), ARGS8(c), ARGS8(d), ARGS8(e), ARGS8(f), ARGS8(g),
                        ARGS8(h), ARGS8(i), ARGS8(j)) {
    LOOP(MIX8(a) MIX8(b) MIX8(c) MIX8(d) MIX8(e) MIX8(f) MIX8(g) MIX8(h) MIX8(i) MIX8(j))
}

__kernel void Uniform88(__global uint* out, ARGS8(a), ARGS8(b), ARGS8(c), ARGS8(d), ARGS8(e), ARGS8(f), ARGS8(g),
                        ARGS8(h), ARGS8(i), ARGS8(j), ARGS8(k)) {
    LOOP(MIX8(a) MIX8(b) MIX8(c) MIX8(d) MIX8(e) MIX8(f) MIX8(g) MIX8(h) MIX8(i) MIX8(j) MIX8(k))
}

__kernel void Uniform96(__global uint* out, ARGS8(a), ARGS8(b), ARGS8(c), ARGS8(d), ARGS8(e), ARGS8(f), ARGS8(g),
                        ARGS8(h), ARGS8(i), ARGS8(j), ARGS8(k), ARGS8(l)) {
    LOOP(MIX8(a) MIX8(b) MIX8(c) MIX8(d) MIX8(e) MIX8(f) MIX8(g) MIX8(h) MIX8(i) MIX8(j) MIX8(k) MIX8(l))
}
