/* A small C function for the BASIC interpreter: the checksum of a buffer.
 * "main" is the entry point the interpreter calls; the other functions are
 * called from it through relative branches once converted. */

__attribute__((noinline)) unsigned rotate(unsigned value) {
    return value << 5 | value >> 27;
}

__attribute__((noinline)) unsigned mix(unsigned sum, unsigned char byte) {
    return rotate(sum) ^ byte;
}

__attribute__((noinline)) unsigned checksum(const unsigned char *bytes, int count) {
    unsigned sum = 0;
    for (int i = 0; i < count; ++i) {
        sum = mix(sum, bytes[i]);
    }
    return sum;
}

/* The interpreter passes its arguments by address. */
long long main(const unsigned char *bytes, const long long *count) {
    return checksum(bytes, (int)*count);
}
