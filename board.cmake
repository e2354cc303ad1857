# board.cmake -- the board's own data, built into the show: the board shown when no board
# file (board.toml, read by every program when it starts: see the README) says otherwise.
# A sysop who builds edits this file (or passes -DNAME=value to cmake), runs `make preview`
# to see both pages, and rebuilds; the build checks every value with the programs' own
# check and stops with a message naming the setting and the rule it breaks. Each setting
# left out keeps its default.
#
# Every value is one string in double quotes, read literally: a backslash is written "\\"
# and a "$" before "{" as "\${" (CMake's own quoting; it means the same as through -D).
# Spaces at either end of a value are dropped. Values on a page may use any character of
# code page 437, typed in UTF-8 (box drawing, blocks, "■", "·"); values that are also
# printed on the terminal (the dial-up numbers, the farewell lines) are printable ASCII
# without "$" (the farewell text would end there). The farewell prints the name in its
# ASCII form ("ö" as "oe"), or as BBSTRO_FAREWELL_NAME spells it. A line of text, or of
# names, that is shorter or longer than the designed one keeps the designed centre.
# A list of names is written as names separated by ";" (so a name cannot contain ";";
# it may contain spaces).
# The defaults are made up: the numbers use the unassigned country code +00 and the mail
# domain is an .invalid one.
#
# A value given with -DNAME=value wins over this file, and stays in that build's cache
# until removed (-UNAME, or a fresh build directory); configuring says so for each one.

# The board's name: the first page's title and the farewell's first two lines
# (at most 29 characters)
board_setting(BBSTRO_NAME "VeLMoRiNDe")
# The name as the farewell prints it (printable ASCII, at most 29 characters; empty: the
# name's own ASCII form)
board_setting(BBSTRO_FAREWELL_NAME "")

# First page: the lines under the title (at most 38, 38, 38, 38, 38, 33 and 37 characters)
board_setting(BBSTRO_PAGE_A_4 ".[PoLaNd].")
board_setting(BBSTRO_PAGE_A_5 ".da BIG ScenE BBS.")
board_setting(BBSTRO_PAGE_A_6 ".uP to  33.6oo user connect.")
board_setting(BBSTRO_PAGE_A_7 ".1.5GB+  stuff on line PCB 15.2+.")
board_setting(BBSTRO_PAGE_A_8 "Open  22.oo 8.oo cet")
board_setting(BBSTRO_PAGE_A_12 "Sysop: JUV / TAVRE^GLIMMERON")
board_setting(BBSTRO_PAGE_A_13 "Sysop: BEX / TAVRE^OSTEL")

# First page: the contact lines.
# Mail address, first page line 9 (at most 23 characters)
board_setting(BBSTRO_MAIL "sysop@bbstro.invalid")
# FidoNet node address zone:net/node.point, first page line 10 (at most 21 characters)
board_setting(BBSTRO_NODE "2:999/999.0")
# First dial-up number, first page line 15 and the farewell (at most 23 characters)
board_setting(BBSTRO_DIAL_1 "+00 555 0100")
# Second dial-up number, first page line 16 and the farewell (at most 14 characters)
board_setting(BBSTRO_DIAL_2 "+00 555 0199")

# Second page: the headings of lines 2, 4 and 8 (at most 38 characters each) and
# the slogan of line 15 (at most 39 characters, 40 when the last is as narrow as ".")
board_setting(BBSTRO_PAGE_B_2 "....WoRlD HQ FoR:....")
board_setting(BBSTRO_PAGE_B_4 "....PolisH HQ FoR:....")
board_setting(BBSTRO_PAGE_B_8 "....DistrO SitE FoR:....")
board_setting(BBSTRO_PAGE_B_15 ".DoNt MiSs ThE OpPorTuNiTy Of YoUr LIFE.")

# Second page: the groups. Each line is a field of fixed width; shorter names are centred
# in it as a whole, longer ones are refused.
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

# The farewell's third and fourth lines, printed on the terminal when the show ends
# (printable ASCII, no "$"; at most 79 characters, so that with the space after each
# they fit an 80-column screen)
board_setting(BBSTRO_FAREWELL_3 ".CoDeD By QiRoB/TAVRE^Hesk.")
board_setting(BBSTRO_FAREWELL_4 ".DoNt MiSs ThE OpPorTuNiTy Of YoUr LIFE....CALL NOW!")

# Who made the art and for which group, for an ANSI picture's SAUCE record (at most 20
# characters each; nothing of the show draws them; empty when not given)
board_setting(BBSTRO_AUTHOR "")
board_setting(BBSTRO_GROUP "")
