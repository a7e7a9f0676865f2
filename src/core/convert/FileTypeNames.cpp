// SPDX-License-Identifier: Apache-2.0
#include "core/convert/FileTypeNames.h"

namespace quillane::core {

// ProDOS file type names; types without a name show as their number.
const char *const gFileTypeNames[256] = {
    "NON", "BAD", "PCD", "PTX", "TXT", "PDA", "BIN", "FNT", // $00
    "FOT", "BA3", "DA3", "WPF", "SOS", "$0D", "$0E", "DIR", // $08
    "RPD", "RPI", "AFD", "AFM", "AFR", "SCL", "PFS", "$17", // $10
    "$18", "ADB", "AWP", "ASP", "$1C", "$1D", "$1E", "$1F", // $18
    "TDM", "IPS", "UPV", "$23", "$24", "$25", "$26", "$27", // $20
    "$28", "3SD", "8SC", "8OB", "8IC", "8LD", "P8C", "$2F", // $28
    "$30", "$31", "$32", "$33", "$34", "$35", "$36", "$37", // $30
    "$38", "$39", "$3A", "$3B", "$3C", "$3D", "$3E", "$3F", // $38
    "DIC", "OCR", "FTD", "$43", "$44", "$45", "$46", "$47", // $40
    "$48", "$49", "$4A", "$4B", "$4C", "$4D", "$4E", "$4F", // $48
    "GWP", "GSS", "GDB", "DRW", "GDP", "HMD", "EDU", "STN", // $50
    "HLP", "COM", "CFG", "ANM", "MUM", "ENT", "DVU", "FIN", // $58
    "$60", "$61", "$62", "$63", "$64", "$65", "$66", "$67", // $60
    "$68", "$69", "$6A", "BIO", "$6C", "TDR", "PRE", "HDV", // $68
    "$70", "$71", "$72", "$73", "$74", "$75", "$76", "$77", // $70
    "$78", "$79", "$7A", "$7B", "$7C", "$7D", "$7E", "$7F", // $78
    "$80", "$81", "$82", "$83", "$84", "$85", "$86", "$87", // $80
    "$88", "$89", "$8A", "$8B", "$8C", "$8D", "$8E", "$8F", // $88
    "$90", "$91", "$92", "$93", "$94", "$95", "$96", "$97", // $90
    "$98", "$99", "$9A", "$9B", "$9C", "$9D", "$9E", "$9F", // $98
    "WP ", "$A1", "$A2", "$A3", "$A4", "$A5", "$A6", "$A7", // $A0
    "$A8", "$A9", "$AA", "GSB", "TDF", "BDF", "$AE", "$AF", // $A8
    "SRC", "OBJ", "LIB", "S16", "RTL", "EXE", "PIF", "TIF", // $B0
    "NDA", "CDA", "TOL", "DVR", "LDF", "FST", "$BE", "DOC", // $B8
    "PNT", "PIC", "ANI", "PAL", "$C4", "OOG", "SCR", "CDV", // $C0
    "FON", "FND", "ICN", "$CB", "$CC", "$CD", "$CE", "$CF", // $C8
    "$D0", "$D1", "$D2", "$D3", "$D4", "MUS", "INS", "MDI", // $D0
    "SND", "$D9", "$DA", "DBM", "$DC", "DDD", "$DE", "$DF", // $D8
    "LBR", "$E1", "ATK", "$E3", "$E4", "$E5", "$E6", "$E7", // $E0
    "$E8", "$E9", "$EA", "$EB", "$EC", "$ED", "R16", "PAS", // $E8
    "CMD", "$F1", "$F2", "$F3", "$F4", "$F5", "$F6", "$F7", // $F0
    "$F8", "OS ", "INT", "IVR", "BAS", "VAR", "REL", "SYS", // $F8
};

// The type itself is the index into gFileTypeNames, so a string's position is what gives it
// meaning: inserting or dropping one entry shifts the names of all later types. 0x04 gives "TXT",
// 0xB3 gives "S16", and 0x0D, which has no name, gives "$0D".
std::string fileTypeName(std::uint32_t fileType)
{
    // The parameter is 32 bits wide but the table ends at index 255, so this test keeps the read
    // in bounds. Such values do occur: for HFS, TypesConvert::osxFileAttributes returns the type
    // code itself as the file type, and 'TEXT' is 0x54455854.
    if (fileType > 0xFF)
        return "???";
    // The literal is copied into a new string that the caller owns. Padding is kept, so 0xA0 gives
    // "WP " with its trailing space. The table's 32 rows of 8 fill every slot, so no index yields
    // a null pointer.
    return gFileTypeNames[fileType];
}

} // namespace quillane::core
