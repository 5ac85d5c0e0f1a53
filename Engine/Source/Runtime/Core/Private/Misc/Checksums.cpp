/*
 * Computes table-driven 32-bit CRCs and case-insensitive string hashes. The two case-insensitive
 * hashes fold each upper-cased character into a register through CrcTableMsb, one byte per lookup.
 * The memory CRCs go through SlicedCrc, which reads eight bytes per step using two eight-table
 * sets that are built at compile time. The string CRCs feed each character to Crc32OfCharacter as
 * four bytes through CrcTableLsb. The CRC entry points invert the running value on the way in and
 * on the way out, so a returned value can be passed back as Previous to continue over more data.
 */
#include "Misc/Checksums.h"

#include "Misc/CharStringOps.h"

#include <cstring>

// Each entry is looked up by one byte: the low eight bits of the upper-cased character XORed with
// the running hash. Only the two case-insensitive hashes below read this table.
const uint32 FChecksums::CrcTableMsb[256] = {
    0x00000000, 0x04C11DB7, 0x09823B6E, 0x0D4326D9, 0x130476DC, 0x17C56B6B, 0x1A864DB2, 0x1E475005,
    0x2608EDB8, 0x22C9F00F, 0x2F8AD6D6, 0x2B4BCB61, 0x350C9B64, 0x31CD86D3, 0x3C8EA00A, 0x384FBDBD,
    0x4C11DB70, 0x48D0C6C7, 0x4593E01E, 0x4152FDA9, 0x5F15ADAC, 0x5BD4B01B, 0x569796C2, 0x52568B75,
    0x6A1936C8, 0x6ED82B7F, 0x639B0DA6, 0x675A1011, 0x791D4014, 0x7DDC5DA3, 0x709F7B7A, 0x745E66CD,
    0x9823B6E0, 0x9CE2AB57, 0x91A18D8E, 0x95609039, 0x8B27C03C, 0x8FE6DD8B, 0x82A5FB52, 0x8664E6E5,
    0xBE2B5B58, 0xBAEA46EF, 0xB7A96036, 0xB3687D81, 0xAD2F2D84, 0xA9EE3033, 0xA4AD16EA, 0xA06C0B5D,
    0xD4326D90, 0xD0F37027, 0xDDB056FE, 0xD9714B49, 0xC7361B4C, 0xC3F706FB, 0xCEB42022, 0xCA753D95,
    0xF23A8028, 0xF6FB9D9F, 0xFBB8BB46, 0xFF79A6F1, 0xE13EF6F4, 0xE5FFEB43, 0xE8BCCD9A, 0xEC7DD02D,
    0x34867077, 0x30476DC0, 0x3D044B19, 0x39C556AE, 0x278206AB, 0x23431B1C, 0x2E003DC5, 0x2AC12072,
    0x128E9DCF, 0x164F8078, 0x1B0CA6A1, 0x1FCDBB16, 0x018AEB13, 0x054BF6A4, 0x0808D07D, 0x0CC9CDCA,
    0x7897AB07, 0x7C56B6B0, 0x71159069, 0x75D48DDE, 0x6B93DDDB, 0x6F52C06C, 0x6211E6B5, 0x66D0FB02,
    0x5E9F46BF, 0x5A5E5B08, 0x571D7DD1, 0x53DC6066, 0x4D9B3063, 0x495A2DD4, 0x44190B0D, 0x40D816BA,
    0xACA5C697, 0xA864DB20, 0xA527FDF9, 0xA1E6E04E, 0xBFA1B04B, 0xBB60ADFC, 0xB6238B25, 0xB2E29692,
    0x8AAD2B2F, 0x8E6C3698, 0x832F1041, 0x87EE0DF6, 0x99A95DF3, 0x9D684044, 0x902B669D, 0x94EA7B2A,
    0xE0B41DE7, 0xE4750050, 0xE9362689, 0xEDF73B3E, 0xF3B06B3B, 0xF771768C, 0xFA325055, 0xFEF34DE2,
    0xC6BCF05F, 0xC27DEDE8, 0xCF3ECB31, 0xCBFFD686, 0xD5B88683, 0xD1799B34, 0xDC3ABDED, 0xD8FBA05A,
    0x690CE0EE, 0x6DCDFD59, 0x608EDB80, 0x644FC637, 0x7A089632, 0x7EC98B85, 0x738AAD5C, 0x774BB0EB,
    0x4F040D56, 0x4BC510E1, 0x46863638, 0x42472B8F, 0x5C007B8A, 0x58C1663D, 0x558240E4, 0x51435D53,
    0x251D3B9E, 0x21DC2629, 0x2C9F00F0, 0x285E1D47, 0x36194D42, 0x32D850F5, 0x3F9B762C, 0x3B5A6B9B,
    0x0315D626, 0x07D4CB91, 0x0A97ED48, 0x0E56F0FF, 0x1011A0FA, 0x14D0BD4D, 0x19939B94, 0x1D528623,
    0xF12F560E, 0xF5EE4BB9, 0xF8AD6D60, 0xFC6C70D7, 0xE22B20D2, 0xE6EA3D65, 0xEBA91BBC, 0xEF68060B,
    0xD727BBB6, 0xD3E6A601, 0xDEA580D8, 0xDA649D6F, 0xC423CD6A, 0xC0E2D0DD, 0xCDA1F604, 0xC960EBB3,
    0xBD3E8D7E, 0xB9FF90C9, 0xB4BCB610, 0xB07DABA7, 0xAE3AFBA2, 0xAAFBE615, 0xA7B8C0CC, 0xA379DD7B,
    0x9B3660C6, 0x9FF77D71, 0x92B45BA8, 0x9675461F, 0x8832161A, 0x8CF30BAD, 0x81B02D74, 0x857130C3,
    0x5D8A9099, 0x594B8D2E, 0x5408ABF7, 0x50C9B640, 0x4E8EE645, 0x4A4FFBF2, 0x470CDD2B, 0x43CDC09C,
    0x7B827D21, 0x7F436096, 0x7200464F, 0x76C15BF8, 0x68860BFD, 0x6C47164A, 0x61043093, 0x65C52D24,
    0x119B4BE9, 0x155A565E, 0x18197087, 0x1CD86D30, 0x029F3D35, 0x065E2082, 0x0B1D065B, 0x0FDC1BEC,
    0x3793A651, 0x3352BBE6, 0x3E119D3F, 0x3AD08088, 0x2497D08D, 0x2056CD3A, 0x2D15EBE3, 0x29D4F654,
    0xC5A92679, 0xC1683BCE, 0xCC2B1D17, 0xC8EA00A0, 0xD6AD50A5, 0xD26C4D12, 0xDF2F6BCB, 0xDBEE767C,
    0xE3A1CBC1, 0xE760D676, 0xEA23F0AF, 0xEEE2ED18, 0xF0A5BD1D, 0xF464A0AA, 0xF9278673, 0xFDE69BC4,
    0x89B8FD09, 0x8D79E0BE, 0x803AC667, 0x84FBDBD0, 0x9ABC8BD5, 0x9E7D9662, 0x933EB0BB, 0x97FFAD0C,
    0xAFB010B1, 0xAB710D06, 0xA6322BDF, 0xA2F33668, 0xBCB4666D, 0xB8757BDA, 0xB5365D03, 0xB1F740B4,
};

// Only Crc32OfCharacter reads this table. It is indexed by the low byte of the register XORed with
// the next byte of a character.
const uint32 FChecksums::CrcTableLsb[256] = {
    0x00000000, 0x77073096, 0xEE0E612C, 0x990951BA, 0x076DC419, 0x706AF48F, 0xE963A535, 0x9E6495A3,
    0x0EDB8832, 0x79DCB8A4, 0xE0D5E91E, 0x97D2D988, 0x09B64C2B, 0x7EB17CBD, 0xE7B82D07, 0x90BF1D91,
    0x1DB71064, 0x6AB020F2, 0xF3B97148, 0x84BE41DE, 0x1ADAD47D, 0x6DDDE4EB, 0xF4D4B551, 0x83D385C7,
    0x136C9856, 0x646BA8C0, 0xFD62F97A, 0x8A65C9EC, 0x14015C4F, 0x63066CD9, 0xFA0F3D63, 0x8D080DF5,
    0x3B6E20C8, 0x4C69105E, 0xD56041E4, 0xA2677172, 0x3C03E4D1, 0x4B04D447, 0xD20D85FD, 0xA50AB56B,
    0x35B5A8FA, 0x42B2986C, 0xDBBBC9D6, 0xACBCF940, 0x32D86CE3, 0x45DF5C75, 0xDCD60DCF, 0xABD13D59,
    0x26D930AC, 0x51DE003A, 0xC8D75180, 0xBFD06116, 0x21B4F4B5, 0x56B3C423, 0xCFBA9599, 0xB8BDA50F,
    0x2802B89E, 0x5F058808, 0xC60CD9B2, 0xB10BE924, 0x2F6F7C87, 0x58684C11, 0xC1611DAB, 0xB6662D3D,
    0x76DC4190, 0x01DB7106, 0x98D220BC, 0xEFD5102A, 0x71B18589, 0x06B6B51F, 0x9FBFE4A5, 0xE8B8D433,
    0x7807C9A2, 0x0F00F934, 0x9609A88E, 0xE10E9818, 0x7F6A0DBB, 0x086D3D2D, 0x91646C97, 0xE6635C01,
    0x6B6B51F4, 0x1C6C6162, 0x856530D8, 0xF262004E, 0x6C0695ED, 0x1B01A57B, 0x8208F4C1, 0xF50FC457,
    0x65B0D9C6, 0x12B7E950, 0x8BBEB8EA, 0xFCB9887C, 0x62DD1DDF, 0x15DA2D49, 0x8CD37CF3, 0xFBD44C65,
    0x4DB26158, 0x3AB551CE, 0xA3BC0074, 0xD4BB30E2, 0x4ADFA541, 0x3DD895D7, 0xA4D1C46D, 0xD3D6F4FB,
    0x4369E96A, 0x346ED9FC, 0xAD678846, 0xDA60B8D0, 0x44042D73, 0x33031DE5, 0xAA0A4C5F, 0xDD0D7CC9,
    0x5005713C, 0x270241AA, 0xBE0B1010, 0xC90C2086, 0x5768B525, 0x206F85B3, 0xB966D409, 0xCE61E49F,
    0x5EDEF90E, 0x29D9C998, 0xB0D09822, 0xC7D7A8B4, 0x59B33D17, 0x2EB40D81, 0xB7BD5C3B, 0xC0BA6CAD,
    0xEDB88320, 0x9ABFB3B6, 0x03B6E20C, 0x74B1D29A, 0xEAD54739, 0x9DD277AF, 0x04DB2615, 0x73DC1683,
    0xE3630B12, 0x94643B84, 0x0D6D6A3E, 0x7A6A5AA8, 0xE40ECF0B, 0x9309FF9D, 0x0A00AE27, 0x7D079EB1,
    0xF00F9344, 0x8708A3D2, 0x1E01F268, 0x6906C2FE, 0xF762575D, 0x806567CB, 0x196C3671, 0x6E6B06E7,
    0xFED41B76, 0x89D32BE0, 0x10DA7A5A, 0x67DD4ACC, 0xF9B9DF6F, 0x8EBEEFF9, 0x17B7BE43, 0x60B08ED5,
    0xD6D6A3E8, 0xA1D1937E, 0x38D8C2C4, 0x4FDFF252, 0xD1BB67F1, 0xA6BC5767, 0x3FB506DD, 0x48B2364B,
    0xD80D2BDA, 0xAF0A1B4C, 0x36034AF6, 0x41047A60, 0xDF60EFC3, 0xA867DF55, 0x316E8EEF, 0x4669BE79,
    0xCB61B38C, 0xBC66831A, 0x256FD2A0, 0x5268E236, 0xCC0C7795, 0xBB0B4703, 0x220216B9, 0x5505262F,
    0xC5BA3BBE, 0xB2BD0B28, 0x2BB45A92, 0x5CB36A04, 0xC2D7FFA7, 0xB5D0CF31, 0x2CD99E8B, 0x5BDEAE1D,
    0x9B64C2B0, 0xEC63F226, 0x756AA39C, 0x026D930A, 0x9C0906A9, 0xEB0E363F, 0x72076785, 0x05005713,
    0x95BF4A82, 0xE2B87A14, 0x7BB12BAE, 0x0CB61B38, 0x92D28E9B, 0xE5D5BE0D, 0x7CDCEFB7, 0x0BDBDF21,
    0x86D3D2D4, 0xF1D4E242, 0x68DDB3F8, 0x1FDA836E, 0x81BE16CD, 0xF6B9265B, 0x6FB077E1, 0x18B74777,
    0x88085AE6, 0xFF0F6A70, 0x66063BCA, 0x11010B5C, 0x8F659EFF, 0xF862AE69, 0x616BFFD3, 0x166CCF45,
    0xA00AE278, 0xD70DD2EE, 0x4E048354, 0x3903B3C2, 0xA7672661, 0xD06016F7, 0x4969474D, 0x3E6E77DB,
    0xAED16A4A, 0xD9D65ADC, 0x40DF0B66, 0x37D83BF0, 0xA9BCAE53, 0xDEBB9EC5, 0x47B2CF7F, 0x30B5FFE9,
    0xBDBDF21C, 0xCABAC28A, 0x53B39330, 0x24B4A3A6, 0xBAD03605, 0xCDD70693, 0x54DE5729, 0x23D967BF,
    0xB3667A2E, 0xC4614AB8, 0x5D681B02, 0x2A6F2B94, 0xB40BBE37, 0xC30C8EA1, 0x5A05DF1B, 0x2D02EF8D,
};

// The hash starts at 0 and is not inverted at the end, unlike the CRC functions further down. A
// null or empty string therefore returns 0.
uint32 FChecksums::AnsiStringHashIgnoreCase(const ANSICHAR* Text)
{
    uint32 Hash = 0;
    if (Text != nullptr)
    {
        for (; *Text; ++Text)
        {
            // The cast keeps only the low eight bits of the upper-cased character, so each
            // character costs exactly one table step.
            const uint32 Upper = static_cast<uint8>(FCharStringOps::ToUpper(*Text));
            Hash = (Hash >> 8) ^ CrcTableMsb[(Upper ^ Hash) & 0xFF];
        }
    }
    return Hash;
}

// Each character is folded in two steps, low byte first and then the second byte, and any bits
// above sixteen are ignored. Example: for 'a', ToUpper gives 0x41, the first index is 0x41, and
// the second index is (0 ^ Hash) & 0xFF, because 0x41 >> 8 is 0.
uint32 FChecksums::StringHashIgnoreCase(const TCHAR* Text)
{
    uint32 Hash = 0;
    if (Text != nullptr)
    {
        for (; *Text; ++Text)
        {
            const uint32 Upper = FCharStringOps::ToUpper(*Text);
            Hash = (Hash >> 8) ^ CrcTableMsb[(Upper ^ Hash) & 0xFF];
            Hash = (Hash >> 8) ^ CrcTableMsb[((Upper >> 8) ^ Hash) & 0xFF];
        }
    }
    return Hash;
}

namespace
{
    // One character taken as a 32-bit little-endian value.
    FORCEINLINE uint32 Crc32OfCharacter(uint32 Crc, uint32 Code)
    {
        // The loop always runs four steps, even for a narrow character. Example: code 0x41 is fed
        // as the bytes 0x41, 0x00, 0x00, 0x00. A string therefore gets a different CRC than the
        // same characters packed one byte each.
        for (int32 Byte = 0; Byte < 4; ++Byte)
        {
            Crc = (Crc >> 8) ^ FChecksums::CrcTableLsb[(Crc ^ Code) & 0xFF];
            // Shifting Code moves its next-higher byte into the low eight bits for the next step.
            Code >>= 8;
        }
        return Crc;
    }
}

namespace
{
    // Eight tables per checksum for the eight-bytes-per-step loop: table k is table k-1
    // advanced by one zero byte.
    struct FSlicedCrcTables
    {
        // T[0] is the one-byte table. The sliced loop uses T[k] for a byte that still has k bytes
        // after it within the current eight-byte step.
        uint32 T[8][256];
    };

    constexpr uint32 ByteSwap32(uint32 Value)
    {
        // Reverses the byte order. Example: 0x11223344 becomes 0x44332211.
        return (Value >> 24) | ((Value >> 8) & 0xFF00u) | ((Value << 8) & 0xFF0000u) | (Value << 24);
    }

    // First fills T[0] one index at a time by running eight bit steps, then derives tables 1 to 7
    // from the table before each. Because the function is constexpr, the results can initialise
    // the namespace-scope constants at compile time.
    constexpr FSlicedCrcTables MakeSlicedTables(bool bLegacy)
    {
        FSlicedCrcTables Tables{};
        for (uint32 Index = 0; Index < 256; ++Index)
        {
            uint32 Entry;
            if (bLegacy)
            {
                // Most-significant-bit-first table, stored byte-swapped so that the update
                // loop has the same shape as the reflected one.
                Entry = Index << 24;
                for (int32 Bit = 0; Bit < 8; ++Bit)
                {
                    // Works most-significant bit first. When the top bit is set, shift left and
                    // XOR with 0x04C11DB7; otherwise only shift. The index starts in the top byte,
                    // so all eight of its bits pass through.
                    Entry = (Entry & 0x80000000u) ? (Entry << 1) ^ 0x04C11DB7u : (Entry << 1);
                }
                // After the byte swap, the entry's low byte is the one the right-shifting update
                // in SlicedCrc consumes next. This is why the legacy set can share that loop.
                Entry = ByteSwap32(Entry);
            }
            else
            {
                Entry = Index;
                for (int32 Bit = 0; Bit < 8; ++Bit)
                {
                    // The reflected form works least-significant bit first, shifting right and
                    // XORing with 0xEDB88320 when the bit that falls off was 1.
                    Entry = (Entry & 1) ? (Entry >> 1) ^ 0xEDB88320u : (Entry >> 1);
                }
            }
            // T[0][0] stays 0 in both forms, because no set bit ever reaches the XOR. That makes
            // every derived T[k][0] equal to 0 as well.
            Tables.T[0][Index] = Entry;
        }
        for (int32 Table = 1; Table < 8; ++Table)
        {
            for (uint32 Index = 0; Index < 256; ++Index)
            {
                const uint32 Previous = Tables.T[Table - 1][Index];
                // This step needs T[0] to be complete, which is why the derivation runs only after
                // the first loop has finished.
                Tables.T[Table][Index] = (Previous >> 8) ^ Tables.T[0][Previous & 0xFF];
            }
        }
        return Tables;
    }

    // As constexpr variables, both sets are constant-initialised. No table-building code runs at
    // start-up, and there is no initialisation-order question across files.
    constexpr FSlicedCrcTables ReflectedTables = MakeSlicedTables(false);
    constexpr FSlicedCrcTables LegacyTables = MakeSlicedTables(true);

    // Single bytes until the data are 4-byte aligned, then eight bytes per step, then the
    // rest singly. Register is the already inverted running value.
    uint32 SlicedCrc(const FSlicedCrcTables& Tables, uint32 Register, const uint8* Data, int32 Length)
    {
        // A zero or negative length leaves the register untouched. The public wrappers then undo
        // their own inversion and return Previous exactly.
        if (Length <= 0)
        {
            return Register;
        }
        const uint32(&T)[8][256] = Tables.T;
        SIZE_T Remaining = SIZE_T(Length);
        // Counts the bytes up to the next multiple of four. Example: an address ending in binary
        // 01 gives (4 - 1) & 3 = 3, and an aligned address gives 0.
        const SIZE_T ToAlign = (4 - (reinterpret_cast<UPTRINT>(Data) & 3)) & 3;
        // The count is capped at Remaining, so a buffer shorter than the alignment gap is finished
        // here and the later loops do nothing.
        for (SIZE_T Count = ToAlign < Remaining ? ToAlign : Remaining; Count > 0; --Count, --Remaining)
        {
            Register = (Register >> 8) ^ T[0][(Register ^ *Data++) & 0xFF];
        }
        for (; Remaining >= 8; Remaining -= 8, Data += 8)
        {
            uint32 First;
            uint32 Second;
            // memcpy loads each four-byte word without a cast through a differently typed pointer.
            // The register is XORed only into the first word, because it covers only the next four
            // bytes.
            std::memcpy(&First, Data, 4);
            std::memcpy(&Second, Data + 4, 4);
            First ^= Register;
            // The low byte of First holds the byte at Data[0] when words are stored least
            // significant byte first. That byte still has seven bytes after it in the step, so it
            // takes T[7]. The top byte of Second is the last of the eight and takes T[0].
            Register = T[7][First & 0xFF] ^ T[6][(First >> 8) & 0xFF] ^ T[5][(First >> 16) & 0xFF] ^ T[4][First >> 24]
                ^ T[3][Second & 0xFF] ^ T[2][(Second >> 8) & 0xFF] ^ T[1][(Second >> 16) & 0xFF] ^ T[0][Second >> 24];
        }
        // Handles the zero to seven bytes that are left after the eight-byte steps, with the same
        // single-byte update as the alignment loop.
        for (; Remaining > 0; --Remaining)
        {
            Register = (Register >> 8) ^ T[0][(Register ^ *Data++) & 0xFF];
        }
        return Register;
    }
}

// The register is inverted before and after, so the result of one call can be passed as Previous
// to continue over the next block. With Previous 0, the register starts at 0xFFFFFFFF.
uint32 FChecksums::MemCrcReflected(const void* Data, int32 Length, uint32 Previous)
{
    return ~SlicedCrc(ReflectedTables, ~Previous, static_cast<const uint8*>(Data), Length);
}

uint32 FChecksums::MemCrcLegacy(const void* Data, int32 Length, uint32 Previous)
{
    // Previous is byte-swapped into the swapped form that the legacy tables work in, and the
    // result is swapped back. Feeding the returned value in as Previous again restores the same
    // register, so this variant chains as well.
    return ByteSwap32(~SlicedCrc(LegacyTables, ~ByteSwap32(Previous), static_cast<const uint8*>(Data), Length));
}

uint32 FChecksums::StrCrcReflected(const TCHAR* Text, uint32 Previous)
{
    // A null or empty Text gives ~~Previous, that is, Previous unchanged.
    uint32 Crc = ~Previous;
    if (Text != nullptr)
    {
        for (; *Text; ++Text)
        {
            Crc = Crc32OfCharacter(Crc, *Text);
        }
    }
    return ~Crc;
}

uint32 FChecksums::AnsiStringCrc32(const ANSICHAR* Text)
{
    // Starts from the same all-ones register as StrCrcReflected with Previous 0. The cast to uint8
    // keeps characters at or above 0x80 from sign-extending into the upper three bytes.
    uint32 Crc = 0xFFFFFFFFu;
    if (Text != nullptr)
    {
        for (; *Text; ++Text)
        {
            Crc = Crc32OfCharacter(Crc, static_cast<uint8>(*Text));
        }
    }
    return ~Crc;
}

uint32 FChecksums::StringCrc32(const TCHAR* Text)
{
    // Passing 0 starts the register at 0xFFFFFFFF. For characters with the same code values, this
    // gives the same result as AnsiStringCrc32.
    return StrCrcReflected(Text, 0);
}
