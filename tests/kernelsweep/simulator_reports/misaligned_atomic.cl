/* An atomic on a Word pointer that is not Word-aligned, and a read past the
 * end of the buffer. */
kernel void misaligned(global uint* out, uint byteOffset)
{
    global uint* counter = (global uint*)((global uchar*)out + byteOffset);
    atomic_inc(counter);
    uint v = out[get_global_id(0) + 8];
    out[get_global_id(0)] = v;
}
