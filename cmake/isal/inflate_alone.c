/* Two functions that isal_inflate calls live in the deflate half of ISA-L
 * (igzip.c), with that half's whole run-time dispatch behind them: the
 * Adler-32 of the zlib wrapper and the set-up of a gzip header record.  The
 * readers here give isal_inflate raw deflate data alone, so these stand in
 * for them and the deflate half stays out of the build.  They do what
 * ISA-L's do: the Adler-32 (on ISA-L's portable adler32_base) keeps the sum
 * A less one ("bam1"), and the header record is empty, with OS 255
 * (unknown). */
#include <stddef.h>
#include <stdint.h>

#include "igzip_checksums.h"
#include "igzip_lib.h"

uint32_t adler32_base(uint32_t adler32, uint8_t *start, uint32_t length);

uint32_t isal_adler32_bam1(uint32_t init_crc, const unsigned char *buf, uint64_t len)
{
	uint32_t a = init_crc & 0xffff;
	uint32_t adler = (init_crc & 0xffff0000) | (a == ADLER_MOD - 1 ? 0 : a + 1);

	while (len > 0) {
		const uint32_t n = len > UINT32_MAX ? UINT32_MAX : (uint32_t)len;
		adler = adler32_base(adler, (uint8_t *)buf, n);
		buf += n;
		len -= n;
	}
	a = adler & 0xffff;
	return (adler & 0xffff0000) | (a == 0 ? ADLER_MOD - 1 : a - 1);
}

void isal_gzip_header_init(struct isal_gzip_header *gz_hdr)
{
	const struct isal_gzip_header empty = { .os = 0xff };

	*gz_hdr = empty;
}
