# board.cmake -- the board's own data, built into the show. A sysop edits this file (or
# passes -DNAME=value to cmake) and rebuilds; the build checks every value against the
# layout and stops with a message naming the setting and the rule it breaks.
#
# Rules for every value: printable ASCII only (codes 32 to 126). Dial-up numbers may not
# contain "$" (it would end the farewell text early). A list of names is written as
# names separated by ";" (so a name cannot contain ";"; it may contain spaces).
# The defaults are made up: the numbers use the unassigned country code +00 and the
# mail domain is an .invalid one.
#
# A value given with -DNAME=value wins over this file, and stays in that build's cache
# until removed (-UNAME, or a fresh build directory).
macro(board_setting name value)
    if(NOT DEFINED CACHE{${name}})
        set(${name} "${value}")
    endif()
endmacro()

# First page: the contact lines.
# Mail address, first page line 9 (at most 23 characters)
board_setting(BBSTRO_MAIL "sysop@bbstro.invalid")
# FidoNet node address zone:net/node.point, first page line 10 (at most 21 characters)
board_setting(BBSTRO_NODE "2:999/999.0")
# First dial-up number, first page line 15 and the farewell (at most 23 characters)
board_setting(BBSTRO_DIAL_1 "+00 555 0100")
# Second dial-up number, first page line 16 and the farewell (at most 14 characters)
board_setting(BBSTRO_DIAL_2 "+00 555 0199")

# Second page: the groups. Each line is a field of fixed width; shorter names are padded
# with spaces at the field's end, longer ones are refused.
# World HQ for: 2 names, each between dots (names take at most 8 characters together)
board_setting(BBSTRO_WORLD_HQ "NULL;VOID")
# Polish HQ for, first line: 4 names joined by '.' (29 characters at most)
board_setting(BBSTRO_POLISH_HQ_1 "PIXEL FORGE;ACME;ZEROPAGE;ORB")
# Polish HQ for, second line: 4 names joined by '.' (30 characters at most)
board_setting(BBSTRO_POLISH_HQ_2 "MODE X;CRT KIDS;DITHER;VECTRAL")
# Polish HQ for, third line: 3 names joined by '.' (25 characters at most)
board_setting(BBSTRO_POLISH_HQ_3 "SCANLINE;COPPERBAR;RASTER")
# Distro site for, first line: 4 names joined by '.' (34 characters at most)
board_setting(BBSTRO_DISTRO_1 "BLITTER;PLASMA CREW;SINUS;FRACTALS")
# Distro site for, second line: 4 names joined by '.' (36 characters at most)
board_setting(BBSTRO_DISTRO_2 "MOIRE;TWISTER;STARFIELD INC;LOOPHOLE")
# Distro site for, third line: 5 names joined by '.' (38 characters at most)
board_setting(BBSTRO_DISTRO_3 "GOURAUD;PHONG;VOXEL SPACE;TEXEL;MIPMAP")
# Distro site for, fourth line: 5 names joined by '.' (38 characters at most)
board_setting(BBSTRO_DISTRO_4 "ROTOZOOM;FIREFX;WATER;TUNNEL;METABALLS")
# Further names, first line: 3 names between squares (18 characters together at most)
board_setting(BBSTRO_MORE_1 "BITPLANE;SPRITE;HAM6")
# Further names, second line: 3 names between squares (18 characters together at most)
board_setting(BBSTRO_MORE_2 "PALETTE;GLYPH;KERNEL")
