/* A CFUNCTION for the BASIC interpreter: the checksum of a string.
 * The interpreter passes every argument by address: a string as its length
 * byte followed by its characters, an INTEGER as a signed 64-bit value.
 * "main" is the entry point; the other functions are called from it through
 * relative branches once converted. */

__attribute__((noinline)) unsigned rotate(unsigned value) {
    return value << 5 | value >> 27;
}

__attribute__((noinline)) unsigned mix(unsigned sum, unsigned char byte) {
    return rotate(sum) ^ byte;
}

__attribute__((noinline)) unsigned checksum(const unsigned char *bytes, int count,
                                            unsigned sum) {
    for (int i = 0; i < count; ++i) {
        sum = mix(sum, bytes[i]);
    }
    return sum;
}

/* checksum(text$, seed): the value returned is the function's INTEGER. */
long long main(const unsigned char *text, const long long *seed) {
    return checksum(text + 1, text[0], (unsigned)*seed);
}
