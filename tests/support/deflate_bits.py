"""Deflate streams written bit by bit (RFC 1951): the bit writer, canonical
Huffman codes, fixed-block symbols and dynamic block headers, for tests that
craft streams no compressor makes."""


class Bits:
    """Deflate's bit order: fields least significant bit first, Huffman
    codes most significant bit first."""

    def __init__(self):
        self.acc, self.n, self.out = 0, 0, bytearray()

    def put(self, value, n):
        self.acc |= value << self.n
        self.n += n
        while self.n >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.n -= 8

    def code(self, code_and_length):
        code, n = code_and_length
        self.put(int(format(code, "0%db" % n)[::-1], 2), n)

    def bytes(self):
        if self.n:
            self.out.append(self.acc & 0xFF)
            self.acc = self.n = 0
        return bytes(self.out)


def canonical(lengths):
    """RFC 1951 3.2.2: the codes of symbol -> length, as symbol -> (code, length)."""
    top = max(lengths.values())
    count = [0] * (top + 1)
    for n in lengths.values():
        count[n] += 1
    code, first = 0, [0] * (top + 1)
    for n in range(1, top + 1):
        code = (code + count[n - 1]) << 1 if n > 1 else 0
        first[n] = code
    codes = {}
    for sym in sorted(lengths):
        n = lengths[sym]
        codes[sym] = (first[n], n)
        first[n] += 1
    return codes


def fixed_symbol(bits, sym):
    if sym < 144:
        bits.code((0x30 + sym, 8))
    elif sym < 256:
        bits.code((0x190 + sym - 144, 9))
    elif sym < 280:
        bits.code((sym - 256, 7))
    else:
        bits.code((0xC0 + sym - 280, 8))


CL_ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15]


def dynamic_header(bits, litlen, dist, nlit, ndist, cl, overrun=0):
    """A final dynamic block's header: HLIT, HDIST, HCLEN, the code-length
    code `cl` and the lengths of the nlit + ndist symbols (zero runs as 17
    and 18).  `overrun` lengthens the last zero run past the end by that many.
    Returns the literal/length and distance codes."""
    bits.put(1, 1)
    bits.put(2, 2)
    bits.put(nlit - 257, 5)
    bits.put(ndist - 1, 5)
    bits.put(len(CL_ORDER) - 4, 4)
    for sym in CL_ORDER:
        bits.put(cl.get(sym, 0), 3)
    clc = canonical(cl)
    seq = [litlen.get(i, 0) for i in range(nlit)] + [dist.get(i, 0) for i in range(ndist)]
    i = 0
    while i < len(seq):
        if seq[i] == 0:
            j = i
            while j < len(seq) and seq[j] == 0 and j - i < 138:
                j += 1
            run = j - i + (overrun if j == len(seq) else 0)
            if run >= 11:
                bits.code(clc[18])
                bits.put(run - 11, 7)
                i = j
                continue
            if run >= 3:
                bits.code(clc[17])
                bits.put(run - 3, 3)
                i = j
                continue
        bits.code(clc[seq[i]])
        i += 1
    return canonical(litlen), canonical(dist)


# The three codes of a dynamic block whose completeness zlib checks, and
# the codes that make each incomplete: a code-length code of one 1-bit and
# one 2-bit code; a literal/length code of one 1-bit code and one 2-bit
# code; a distance code of two 2-bit codes.  zlib refuses each ("invalid
# code lengths set", "invalid literal/lengths set", "invalid distances
# set"); a decoder that does not check reads the block.
INCOMPLETE_CODES = ("code-length", "literal/length", "distance")


def incomplete_code_block(which, count):
    """A final dynamic block of `count` bytes "a" whose `which` code (one of
    INCOMPLETE_CODES) is incomplete and the other two complete."""
    litlen = {97: 1, 256: 2} if which == "literal/length" else {97: 1, 256: 1}
    dist = {0: 2, 1: 2} if which == "distance" else {0: 1}
    cl = {1: 1, 18: 2} if which == "code-length" else {0: 2, 1: 2, 2: 2, 18: 2}
    bits = Bits()
    lit, _ = dynamic_header(bits, litlen, dist, 257, len(dist), cl)
    for sym in [97] * count + [256]:
        bits.code(lit[sym])
    return bits.bytes()
