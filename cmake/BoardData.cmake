# BoardData.cmake -- the board's settings: their names, kinds and defaults; the reading of
# board.cmake; the checks of every value against the pages' layout and the font; and
# board_data.h for the build.
#
#   bbstro_board_data(<header> <font header> [DEFAULTS])
# reads board.cmake and the -D values in the build's cache (with DEFAULTS: takes every
# setting's default and nothing else), checks every value and writes <header>, or stops
# with one line for every fault found, each naming the setting and the rule.
#
# Values are read literally, once: a value means in board.cmake exactly what it means
# through -D (no second expansion; backslashes, "[", "]" and "\;" are plain characters).
# Spaces at either end of a value are dropped, in both ways (-D drops trailing spaces
# itself). In a list of names every ";" separates two names, so a name cannot contain
# ";"; spaces around each name are dropped.
#
# The layout numbers here (positions, leads, designed lengths) are those of
# src/text/page_block.h, which builds the records; the checks must place text as it does.

include_guard(GLOBAL)

# --- The settings -------------------------------------------------------------------------
# Kinds: ASCII values reach the farewell on the terminal too (printable ASCII, no "$");
# TEXT values are on a page only (any character of code page 437, typed in UTF-8); NAMES
# are a list of names on the second page, separated by ";" (code page 437 too).
# Each row: name, kind, field of BoardData, default.
set(_BBSTRO_SETTING_ROWS
    "BBSTRO_NAME|ASCII|name|VeLMoRiNDe"
    "BBSTRO_PAGE_A_4|TEXT|pageA4|.[PoLaNd]."
    "BBSTRO_PAGE_A_5|TEXT|pageA5|.da BIG ScenE BBS."
    "BBSTRO_PAGE_A_6|TEXT|pageA6|.uP to  33.6oo user connect."
    "BBSTRO_PAGE_A_7|TEXT|pageA7|.1.5GB+  stuff on line PCB 15.2+."
    "BBSTRO_PAGE_A_8|TEXT|pageA8|Open  22.oo 8.oo cet"
    "BBSTRO_MAIL|TEXT|mail|sysop@bbstro.invalid"
    "BBSTRO_NODE|TEXT|node|2:999/999.0"
    "BBSTRO_PAGE_A_12|TEXT|pageA12|Sysop: JUV / TAVRE^GLIMMERON"
    "BBSTRO_PAGE_A_13|TEXT|pageA13|Sysop: BEX / TAVRE^OSTEL"
    "BBSTRO_DIAL_1|ASCII|dial1|+00 555 0100"
    "BBSTRO_DIAL_2|ASCII|dial2|+00 555 0199"
    "BBSTRO_PAGE_B_2|TEXT|pageB2|....WoRlD HQ FoR:...."
    "BBSTRO_WORLD_HQ|NAMES|worldHq|NULL\;VOID"
    "BBSTRO_PAGE_B_4|TEXT|pageB4|....PolisH HQ FoR:...."
    "BBSTRO_POLISH_HQ_1|NAMES|polishHq1|PIXEL FORGE\;ACME\;ZEROPAGE\;ORB"
    "BBSTRO_POLISH_HQ_2|NAMES|polishHq2|MODE X\;CRT KIDS\;DITHER\;VECTRAL"
    "BBSTRO_POLISH_HQ_3|NAMES|polishHq3|SCANLINE\;COPPERBAR\;RASTER"
    "BBSTRO_PAGE_B_8|TEXT|pageB8|....DistrO SitE FoR:...."
    "BBSTRO_DISTRO_1|NAMES|distro1|BLITTER\;PLASMA CREW\;SINUS\;FRACTALS"
    "BBSTRO_DISTRO_2|NAMES|distro2|MOIRE\;TWISTER\;STARFIELD INC\;LOOPHOLE"
    "BBSTRO_DISTRO_3|NAMES|distro3|GOURAUD\;PHONG\;VOXEL SPACE\;TEXEL\;MIPMAP"
    "BBSTRO_DISTRO_4|NAMES|distro4|ROTOZOOM\;FIREFX\;WATER\;TUNNEL\;METABALLS"
    "BBSTRO_MORE_1|NAMES|more1|BITPLANE\;SPRITE\;HAM6"
    "BBSTRO_MORE_2|NAMES|more2|PALETTE\;GLYPH\;KERNEL"
    "BBSTRO_PAGE_B_15|TEXT|pageB15|.DoNt MiSs ThE OpPorTuNiTy Of YoUr LIFE."
    "BBSTRO_FAREWELL_3|ASCII|farewell3|.CoDeD By QiRoB/TAVRE^Hesk."
    "BBSTRO_FAREWELL_4|ASCII|farewell4|.DoNt MiSs ThE OpPorTuNiTy Of YoUr LIFE....CALL NOW!")

set(BBSTRO_BOARD_SETTINGS "")
foreach(_row IN LISTS _BBSTRO_SETTING_ROWS)
    string(REGEX MATCH "^([^|]*)\\|([^|]*)\\|([^|]*)\\|(.*)$" _m "${_row}")
    list(APPEND BBSTRO_BOARD_SETTINGS "${CMAKE_MATCH_1}")
    set(_BBSTRO_KIND_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    set(_BBSTRO_FIELD_${CMAKE_MATCH_1} "${CMAKE_MATCH_3}")
    set(_BBSTRO_DEFAULT_${CMAKE_MATCH_1} "${CMAKE_MATCH_4}")
endforeach()

# Where each value shows (for the messages) and, for page text, how it is laid out:
#   CENTRED x lead length: a text whose designed line has `lead` spaces before a text of
#     `length` characters; another text keeps the designed centre (see page_block.h).
#   AFTER x lead: `lead` spaces, the fixed _BBSTRO_PREFIX_, the value, _BBSTRO_SUFFIX_.
#   NAMES count width JOINED|BOXED: names in a field of `width` characters.
#   FAREWELL: a farewell line only.
set(_BBSTRO_WHERE_BBSTRO_NAME "first page line 2 (the title) and farewell lines 1 and 2")
set(_BBSTRO_LAYOUT_BBSTRO_NAME CENTRED 10 9 20)
foreach(_line 4 5 6 7 8 12 13)
    set(_BBSTRO_WHERE_BBSTRO_PAGE_A_${_line} "first page line ${_line}")
endforeach()
set(_BBSTRO_LAYOUT_BBSTRO_PAGE_A_4 CENTRED 10 13 10)
set(_BBSTRO_LAYOUT_BBSTRO_PAGE_A_5 CENTRED 10 8 18)
set(_BBSTRO_LAYOUT_BBSTRO_PAGE_A_6 CENTRED 10 3 28)
set(_BBSTRO_LAYOUT_BBSTRO_PAGE_A_7 CENTRED 10 2 33)
set(_BBSTRO_LAYOUT_BBSTRO_PAGE_A_8 CENTRED 10 7 20)
set(_BBSTRO_LAYOUT_BBSTRO_PAGE_A_12 CENTRED 10 8 28)
set(_BBSTRO_LAYOUT_BBSTRO_PAGE_A_13 CENTRED 10 8 24)
foreach(_line 2 4 8 15)
    set(_BBSTRO_WHERE_BBSTRO_PAGE_B_${_line} "second page line ${_line}")
endforeach()
set(_BBSTRO_LAYOUT_BBSTRO_PAGE_B_2 CENTRED 10 9 21)
set(_BBSTRO_LAYOUT_BBSTRO_PAGE_B_4 CENTRED 10 8 22)
set(_BBSTRO_LAYOUT_BBSTRO_PAGE_B_8 CENTRED 10 7 24)
set(_BBSTRO_LAYOUT_BBSTRO_PAGE_B_15 CENTRED 0 0 40)
set(_BBSTRO_WHERE_BBSTRO_MAIL "first page line 9 (\"Email   \")")
set(_BBSTRO_LAYOUT_BBSTRO_MAIL AFTER 10 7)
set(_BBSTRO_PREFIX_BBSTRO_MAIL "Email   ")
set(_BBSTRO_SUFFIX_BBSTRO_MAIL "")
set(_BBSTRO_WHERE_BBSTRO_NODE "first page line 10 (\"FIDO.NET  \")")
set(_BBSTRO_LAYOUT_BBSTRO_NODE AFTER 10 7)
set(_BBSTRO_PREFIX_BBSTRO_NODE "FIDO.NET  ")
set(_BBSTRO_SUFFIX_BBSTRO_NODE "")
set(_BBSTRO_WHERE_BBSTRO_DIAL_1 "first page line 15 (\"DiAL  [1]  \")")
set(_BBSTRO_LAYOUT_BBSTRO_DIAL_1 AFTER 10 4)
set(_BBSTRO_PREFIX_BBSTRO_DIAL_1 "DiAL  [1]  ")
set(_BBSTRO_SUFFIX_BBSTRO_DIAL_1 "")
set(_BBSTRO_WHERE_BBSTRO_DIAL_2 "first page line 16 (\"DiAL  [2]  \" ... \" - MIRROR\")")
set(_BBSTRO_LAYOUT_BBSTRO_DIAL_2 AFTER 10 4)
set(_BBSTRO_PREFIX_BBSTRO_DIAL_2 "DiAL  [2]  ")
set(_BBSTRO_SUFFIX_BBSTRO_DIAL_2 " - MIRROR")
set(_BBSTRO_WHERE_BBSTRO_WORLD_HQ "second page line 3")
set(_BBSTRO_LAYOUT_BBSTRO_WORLD_HQ NAMES 2 15 BOXED)
set(_BBSTRO_WHERE_BBSTRO_POLISH_HQ_1 "second page line 5")
set(_BBSTRO_LAYOUT_BBSTRO_POLISH_HQ_1 NAMES 4 29 JOINED)
set(_BBSTRO_WHERE_BBSTRO_POLISH_HQ_2 "second page line 6")
set(_BBSTRO_LAYOUT_BBSTRO_POLISH_HQ_2 NAMES 4 30 JOINED)
set(_BBSTRO_WHERE_BBSTRO_POLISH_HQ_3 "second page line 7")
set(_BBSTRO_LAYOUT_BBSTRO_POLISH_HQ_3 NAMES 3 25 JOINED)
set(_BBSTRO_WHERE_BBSTRO_DISTRO_1 "second page line 9")
set(_BBSTRO_LAYOUT_BBSTRO_DISTRO_1 NAMES 4 34 JOINED)
set(_BBSTRO_WHERE_BBSTRO_DISTRO_2 "second page line 10")
set(_BBSTRO_LAYOUT_BBSTRO_DISTRO_2 NAMES 4 36 JOINED)
set(_BBSTRO_WHERE_BBSTRO_DISTRO_3 "second page line 11")
set(_BBSTRO_LAYOUT_BBSTRO_DISTRO_3 NAMES 5 38 JOINED)
set(_BBSTRO_WHERE_BBSTRO_DISTRO_4 "second page line 12")
set(_BBSTRO_LAYOUT_BBSTRO_DISTRO_4 NAMES 5 38 JOINED)
set(_BBSTRO_WHERE_BBSTRO_MORE_1 "second page line 13")
set(_BBSTRO_LAYOUT_BBSTRO_MORE_1 NAMES 3 28 BOXED)
set(_BBSTRO_WHERE_BBSTRO_MORE_2 "second page line 14")
set(_BBSTRO_LAYOUT_BBSTRO_MORE_2 NAMES 3 28 BOXED)
set(_BBSTRO_WHERE_BBSTRO_FAREWELL_3 "farewell line 3")
set(_BBSTRO_LAYOUT_BBSTRO_FAREWELL_3 FAREWELL)
set(_BBSTRO_WHERE_BBSTRO_FAREWELL_4 "farewell line 4")
set(_BBSTRO_LAYOUT_BBSTRO_FAREWELL_4 FAREWELL)
# A farewell line and the space after it fill at most one row of an 80-column text screen.
set(_BBSTRO_FAREWELL_ROOM 79)

# Code page 437 beyond printable ASCII: Unicode code point = byte.
set(_BBSTRO_CP437 " 263A=01 263B=02 2665=03 2666=04 2663=05 2660=06 2022=07 25D8=08 25CB=09 25D9=0A 2642=0B 2640=0C
266A=0D 266B=0E 263C=0F 25BA=10 25C4=11 2195=12 203C=13 00B6=14 00A7=15 25AC=16 21A8=17 2191=18
2193=19 2192=1A 2190=1B 221F=1C 2194=1D 25B2=1E 25BC=1F 2302=7F 00C7=80 00FC=81 00E9=82 00E2=83
00E4=84 00E0=85 00E5=86 00E7=87 00EA=88 00EB=89 00E8=8A 00EF=8B 00EE=8C 00EC=8D 00C4=8E 00C5=8F
00C9=90 00E6=91 00C6=92 00F4=93 00F6=94 00F2=95 00FB=96 00F9=97 00FF=98 00D6=99 00DC=9A 00A2=9B
00A3=9C 00A5=9D 20A7=9E 0192=9F 00E1=A0 00ED=A1 00F3=A2 00FA=A3 00F1=A4 00D1=A5 00AA=A6 00BA=A7
00BF=A8 2310=A9 00AC=AA 00BD=AB 00BC=AC 00A1=AD 00AB=AE 00BB=AF 2591=B0 2592=B1 2593=B2 2502=B3
2524=B4 2561=B5 2562=B6 2556=B7 2555=B8 2563=B9 2551=BA 2557=BB 255D=BC 255C=BD 255B=BE 2510=BF
2514=C0 2534=C1 252C=C2 251C=C3 2500=C4 253C=C5 255E=C6 255F=C7 255A=C8 2554=C9 2569=CA 2566=CB
2560=CC 2550=CD 256C=CE 2567=CF 2568=D0 2564=D1 2565=D2 2559=D3 2558=D4 2552=D5 2553=D6 256B=D7
256A=D8 2518=D9 250C=DA 2588=DB 2584=DC 258C=DD 2590=DE 2580=DF 03B1=E0 00DF=E1 0393=E2 03C0=E3
03A3=E4 03C3=E5 00B5=E6 03C4=E7 03A6=E8 0398=E9 03A9=EA 03B4=EB 221E=EC 03C6=ED 03B5=EE 2229=EF
2261=F0 00B1=F1 2265=F2 2264=F3 2320=F4 2321=F5 00F7=F6 2248=F7 00B0=F8 2219=F9 00B7=FA 221A=FB
207F=FC 00B2=FD 25A0=FE 00A0=FF 03B2=E1 03BC=E6 ")
string(REPLACE "\n" " " _BBSTRO_CP437 "${_BBSTRO_CP437}")

# Spaces at either end dropped (only spaces: a tab is a fault to report, not to hide).
function(_bbstro_trim value out)
    string(REGEX REPLACE "^ +" "" value "${value}")
    string(REGEX REPLACE " +$" "" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# --- Faults ---------------------------------------------------------------------------------
function(_bbstro_fail name value rule)
    set_property(GLOBAL APPEND_STRING PROPERTY _BBSTRO_BOARD_ERRORS "\n  ${name} = \"${value}\": ${rule}")
endfunction()

# --- Characters -------------------------------------------------------------------------
function(_bbstro_hex_value hex out)
    math(EXPR _v "0x${hex}")
    set(${out} ${_v} PARENT_SCOPE)
endfunction()

# The characters of `text` (the whole value, or one name of it) as code page 437 bytes (a list of two hex digits each, in `out`),
# or a fault named by the setting: invalid UTF-8, a control character, a character code
# page 437 does not have, and (kind ASCII) anything but printable ASCII or a "$".
function(_bbstro_to_cp437 name value text kind label out)
    if(text STREQUAL "")
        set(${out} "" PARENT_SCOPE)
        return()
    endif()
    string(REGEX MATCH "^[ -#%-~]+$" _plain "${text}")  # printable ASCII without "$": byte for byte
    if(_plain STREQUAL text)
        _bbstro_ascii_codes("${text}" _codes)
        set(${out} "${_codes}" PARENT_SCOPE)
        return()
    endif()
    string(HEX "${text}" _hex)
    string(LENGTH "${_hex}" _n)
    set(_codes "")
    set(_i 0)
    set(_nth 0)
    while(_i LESS _n)
        math(EXPR _nth "${_nth} + 1")
        string(SUBSTRING "${_hex}" ${_i} 2 _b0)
        _bbstro_hex_value(${_b0} _v)
        string(ASCII ${_v} _char)  # the character's own bytes, for the messages
        math(EXPR _i "${_i} + 2")
        if(_v LESS 128)
            set(_cp ${_v})
            set(_more 0)
        elseif(_v GREATER_EQUAL 194 AND _v LESS_EQUAL 223)
            math(EXPR _cp "${_v} & 31")
            set(_more 1)
        elseif(_v GREATER_EQUAL 224 AND _v LESS_EQUAL 239)
            math(EXPR _cp "${_v} & 15")
            set(_more 2)
        elseif(_v GREATER_EQUAL 240 AND _v LESS_EQUAL 244)
            math(EXPR _cp "${_v} & 7")
            set(_more 3)
        else()
            _bbstro_fail("${name}" "${value}" "${label}character ${_nth} is not valid UTF-8 (write the value in UTF-8)")
            set(${out} "" PARENT_SCOPE)
            return()
        endif()
        foreach(_k RANGE 1 3)
            if(_k GREATER _more)
                break()
            endif()
            set(_b "")
            if(_i LESS _n)
                string(SUBSTRING "${_hex}" ${_i} 2 _b)
                _bbstro_hex_value(${_b} _c)
            endif()
            if(_b STREQUAL "" OR _c LESS 128 OR _c GREATER 191)
                _bbstro_fail("${name}" "${value}" "${label}character ${_nth} is not valid UTF-8 (write the value in UTF-8)")
                set(${out} "" PARENT_SCOPE)
                return()
            endif()
            math(EXPR _cp "(${_cp} << 6) | (${_c} & 63)")
            string(ASCII ${_c} _byte)
            string(APPEND _char "${_byte}")
            math(EXPR _i "${_i} + 2")
        endforeach()
        math(EXPR _cphex "${_cp}" OUTPUT_FORMAT HEXADECIMAL)
        string(SUBSTRING "${_cphex}" 2 -1 _cphex)
        string(TOUPPER "${_cphex}" _cphex)
        string(LENGTH "${_cphex}" _w)
        while(_w LESS 4)
            string(PREPEND _cphex "0")
            math(EXPR _w "${_w} + 1")
        endwhile()
        if(_cp LESS 32 OR (_cp GREATER_EQUAL 127 AND _cp LESS 160))
            _bbstro_fail("${name}" "${value}" "${label}character ${_nth} is the control character U+${_cphex}: only characters that draw are allowed")
            set(${out} "" PARENT_SCOPE)
            return()
        endif()
        if(kind STREQUAL "ASCII" AND _cp GREATER 126)
            _bbstro_fail("${name}" "${value}"
                "${label}character ${_nth} (\"${_char}\", U+${_cphex}) is not printable ASCII: this value is printed on the terminal in the farewell, so only codes 32 to 126 are allowed")
            set(${out} "" PARENT_SCOPE)
            return()
        endif()
        if(kind STREQUAL "ASCII" AND _cp EQUAL 36)
            _bbstro_fail("${name}" "${value}"
                "may not contain \"$\": the farewell text ends at the first \"$\"")
            set(${out} "" PARENT_SCOPE)
            return()
        endif()
        if(_cp LESS 127)
            string(SUBSTRING "${_cphex}" 2 2 _byte)
        else()
            string(FIND "${_BBSTRO_CP437}" " ${_cphex}=" _at)
            if(_at EQUAL -1)
                _bbstro_fail("${name}" "${value}"
                    "${label}character ${_nth} (\"${_char}\", U+${_cphex}) is not in code page 437, the character set of the show's font")
                set(${out} "" PARENT_SCOPE)
                return()
            endif()
            math(EXPR _at "${_at} + 6")
            string(SUBSTRING "${_BBSTRO_CP437}" ${_at} 2 _byte)
        endif()
        list(APPEND _codes ${_byte})
    endwhile()
    set(${out} "${_codes}" PARENT_SCOPE)
endfunction()

# Bytes of plain ASCII text as a code list.
function(_bbstro_ascii_codes text out)
    string(HEX "${text}" _hex)
    string(REGEX MATCHALL ".." _codes "${_hex}")
    string(TOUPPER "${_codes}" _codes)
    set(${out} "${_codes}" PARENT_SCOPE)
endfunction()

# --- The font -----------------------------------------------------------------------------
# The rightmost column (0..7) in which the glyph of a code has ink, -1 for none.
function(_bbstro_ink_right code out)
    get_property(_known GLOBAL PROPERTY _BBSTRO_INK_${code} SET)
    if(NOT _known)
        get_property(_font GLOBAL PROPERTY _BBSTRO_FONT_BYTES)
        _bbstro_hex_value(${code} _c)
        math(EXPR _first "${_c} * 8")
        list(SUBLIST _font ${_first} 8 _rows)
        list(JOIN _rows " | " _expr)
        math(EXPR _bits "${_expr}")
        set(_right -1)
        foreach(_col RANGE 7)
            math(EXPR _bit "(${_bits} >> (7 - ${_col})) & 1")
            if(_bit)
                set(_right ${_col})
            endif()
        endforeach()
        set_property(GLOBAL PROPERTY _BBSTRO_INK_${code} ${_right})
    endif()
    get_property(_right GLOBAL PROPERTY _BBSTRO_INK_${code})
    set(${out} ${_right} PARENT_SCOPE)
endfunction()

function(_bbstro_load_font font)
    get_property(_loaded GLOBAL PROPERTY _BBSTRO_FONT_BYTES SET)
    if(_loaded)
        return()
    endif()
    file(READ "${font}" _text)
    string(REGEX MATCHALL "0x[0-9a-fA-F][0-9a-fA-F]," _bytes "${_text}")
    string(REPLACE "," "" _bytes "${_bytes}")
    list(LENGTH _bytes _n)
    if(NOT _n EQUAL 2048)
        message(FATAL_ERROR "${font}: not an 8x8 font of 256 glyphs (${_n} bytes found, 2048 expected)")
    endif()
    set_property(GLOBAL PROPERTY _BBSTRO_FONT_BYTES "${_bytes}")
endfunction()

# --- Layout checks ------------------------------------------------------------------------
# The lead of a text of `length` characters on a line designed with `lead` spaces before a
# text of `designed` characters: the same centre, never below 0 (as page_block.h places it).
function(_bbstro_centred_lead lead designed length out)
    math(EXPR _d "${designed} - ${length}")
    if(_d LESS 0)
        math(EXPR _half "-((1 - ${_d}) / 2)")  # floor of a negative half
    else()
        math(EXPR _half "${_d} / 2")
    endif()
    math(EXPR _l "${lead} + ${_half}")
    if(_l LESS 0)
        set(_l 0)
    endif()
    set(${out} ${_l} PARENT_SCOPE)
endfunction()

# The record of the line a page-text value shows on, leading spaces included, as the
# pages lay it out: its x in `out_x`, its codes in `out_codes`.
function(_bbstro_record name codes out_x out_codes)
    set(_layout ${_BBSTRO_LAYOUT_${name}})
    list(GET _layout 0 _form)
    list(GET _layout 1 _x)
    list(GET _layout 2 _lead)
    if(_form STREQUAL "CENTRED")
        list(GET _layout 3 _designed)
        set(_text ${codes})
        if(name STREQUAL "BBSTRO_NAME")
            set(_text 2E FE 20 ${codes} 20 42 42 53 20 FE 2E)  # ".", 0xFE, " ", name, " BBS ", 0xFE, "."
        endif()
        list(LENGTH _text _textLen)
        _bbstro_centred_lead(${_lead} ${_designed} ${_textLen} _l)
        _bbstro_spaces(${_l} _record)
        list(APPEND _record ${_text})
    else()
        _bbstro_spaces(${_lead} _record)
        _bbstro_ascii_codes("${_BBSTRO_PREFIX_${name}}" _p)
        _bbstro_ascii_codes("${_BBSTRO_SUFFIX_${name}}" _s)
        list(APPEND _record ${_p} ${codes} ${_s})
    endif()
    set(${out_x} ${_x} PARENT_SCOPE)
    set(${out_codes} "${_record}" PARENT_SCOPE)
endfunction()

# The first position of a record (counted from 1) whose character is not drawn (past
# the 50th; column -1) or whose ink, with its shadow one column right of it, passes the
# picture's right edge at column 319 (the column it reaches); 0 when every one is inside.
function(_bbstro_first_outside x codes out_pos out_column)
    set(${out_pos} 0 PARENT_SCOPE)
    set(_pos 0)
    foreach(_code IN LISTS codes)
        math(EXPR _pos "${_pos} + 1")
        if(_code STREQUAL "20")
            continue()
        endif()
        if(_pos GREATER 50)
            set(${out_pos} ${_pos} PARENT_SCOPE)
            set(${out_column} -1 PARENT_SCOPE)
            return()
        endif()
        math(EXPR _cell "${x} + 8 * (${_pos} - 1)")
        if(_cell GREATER 303)  # nearer the edge than any glyph and shadow can reach
            _bbstro_ink_right(${_code} _right)
            if(_right GREATER_EQUAL 0)
                math(EXPR _column "${_cell} + ${_right} + 1")
                if(_column GREATER 319)
                    set(${out_pos} ${_pos} PARENT_SCOPE)
                    set(${out_column} ${_column} PARENT_SCOPE)
                    return()
                endif()
            endif()
        endif()
    endforeach()
endfunction()

# How many characters a value may have when every one has ink in all eight columns (a
# full block): the room the README and board.cmake give.
function(_bbstro_room name out)
    get_property(_known GLOBAL PROPERTY _BBSTRO_ROOM_${name} SET)
    if(_known)
        get_property(_room GLOBAL PROPERTY _BBSTRO_ROOM_${name})
        set(${out} ${_room} PARENT_SCOPE)
        return()
    endif()
    set(_room 0)
    set(_codes "")
    foreach(_len RANGE 1 50)
        list(APPEND _codes DB)
        _bbstro_record(${name} "${_codes}" _x _record)
        _bbstro_first_outside(${_x} "${_record}" _pos _column)
        if(NOT _pos EQUAL 0)
            break()
        endif()
        set(_room ${_len})
    endforeach()
    set_property(GLOBAL PROPERTY _BBSTRO_ROOM_${name} ${_room})
    set(${out} ${_room} PARENT_SCOPE)
endfunction()

# Every character of the value's line inside the picture and among the 50 drawn.
function(_bbstro_check_ink name value codes)
    _bbstro_record(${name} "${codes}" _x _record)
    _bbstro_first_outside(${_x} "${_record}" _pos _column)
    if(_pos EQUAL 0)
        return()
    endif()
    set(_where "${_BBSTRO_WHERE_${name}}")
    list(LENGTH codes _length)
    _bbstro_room(${name} _room)
    math(EXPR _over "${_length} - ${_room}")
    if(_column EQUAL -1)
        _bbstro_fail("${name}" "${value}"
            "${_where}: a character stands at position ${_pos} of the line, and only the first 50 are drawn")
    else()
        _bbstro_fail("${name}" "${value}"
            "${_length} characters, ${_over} too many: ${_where} has room for ${_room} before the text runs off the right edge of the picture (at position ${_pos} of the line the text or its shadow would reach column ${_column}; the picture ends at 319)")
    endif()
endfunction()

function(_bbstro_spaces n out)
    set(_s "")
    if(n GREATER 0)
        foreach(_k RANGE 1 ${n})
            list(APPEND _s 20)
        endforeach()
    endif()
    set(${out} "${_s}" PARENT_SCOPE)
endfunction()

# Code list to a C++ string literal: printable ASCII as it is (\ and " escaped), every
# other byte as a three-digit octal escape (which, unlike \x, cannot run into the next
# character).
function(_bbstro_literal codes out)
    set(_s "\"")
    foreach(_code IN LISTS codes)
        _bbstro_hex_value(${_code} _v)
        if(_v EQUAL 92 OR _v EQUAL 34)
            string(ASCII ${_v} _ch)
            string(APPEND _s "\\${_ch}")
        elseif(_v GREATER_EQUAL 32 AND _v LESS 127)
            string(ASCII ${_v} _ch)
            string(APPEND _s "${_ch}")
        else()
            math(EXPR _o1 "${_v} >> 6")
            math(EXPR _o2 "(${_v} >> 3) & 7")
            math(EXPR _o3 "${_v} & 7")
            string(APPEND _s "\\${_o1}${_o2}${_o3}")
        endif()
    endforeach()
    set(${out} "${_s}\"" PARENT_SCOPE)
endfunction()

# One setting: checked by its kind and layout; its C++ initialiser in `out`.
function(_bbstro_setting name value out)
    set(_kind ${_BBSTRO_KIND_${name}})
    set(_where "${_BBSTRO_WHERE_${name}}")
    set(_layout ${_BBSTRO_LAYOUT_${name}})
    list(GET _layout 0 _form)
    set(${out} "{}" PARENT_SCOPE)
    if(_form STREQUAL "NAMES")
        list(GET _layout 1 _count)
        list(GET _layout 2 _width)
        list(GET _layout 3 _style)
        # Split at every ";" by hand: no list escapes apply to a name ("[", "\\", ...).
        set(_used 0)
        set(_items "")
        set(_n 0)
        set(_rest "${value}")
        set(_at 0)
        while(NOT _at EQUAL -1)
            math(EXPR _n "${_n} + 1")
            string(FIND "${_rest}" ";" _at)
            if(_at EQUAL -1)
                set(_item "${_rest}")
            else()
                string(SUBSTRING "${_rest}" 0 ${_at} _item)
                math(EXPR _next "${_at} + 1")
                string(SUBSTRING "${_rest}" ${_next} -1 _rest)
            endif()
            _bbstro_trim("${_item}" _item)
            if(_item STREQUAL "" AND NOT value STREQUAL "")
                _bbstro_fail("${name}" "${value}" "name ${_n} of ${_where} is empty")
                return()
            endif()
            get_property(_before GLOBAL PROPERTY _BBSTRO_BOARD_ERRORS)
            _bbstro_to_cp437("${name}" "${value}" "${_item}" "${_kind}" "name ${_n}: " _codes)
            get_property(_after GLOBAL PROPERTY _BBSTRO_BOARD_ERRORS)
            if(NOT _before STREQUAL _after)
                return()
            endif()
            list(LENGTH _codes _len)
            math(EXPR _used "${_used} + ${_len}")
            _bbstro_literal("${_codes}" _lit)
            if(_n GREATER 1)
                string(APPEND _items ", ")
            endif()
            string(APPEND _items "${_lit}")  # a string, not a list: a literal may hold "["
        endwhile()
        if(value STREQUAL "")
            set(_n 0)
        endif()
        if(NOT _n EQUAL _count)
            _bbstro_fail("${name}" "${value}" "${_where} takes ${_count} names separated by \";\", not ${_n}")
            return()
        endif()
        if(_style STREQUAL "JOINED")
            math(EXPR _used "${_used} + ${_count} - 1")
            set(_form "joined by \".\"")
        else()
            math(EXPR _used "${_used} + 1 + 3 * ${_count}")
            set(_form "with their marks and spaces")
        endif()
        if(_used GREATER _width)
            math(EXPR _over "${_used} - ${_width}")
            _bbstro_fail("${name}" "${value}"
                "${_where}: the names ${_form} take ${_used} characters, ${_over} too many for the field of ${_width}")
            return()
        endif()
        set(${out} "{${_items}}" PARENT_SCOPE)
        return()
    endif()

    get_property(_before GLOBAL PROPERTY _BBSTRO_BOARD_ERRORS)
    _bbstro_to_cp437("${name}" "${value}" "${value}" "${_kind}" "" _codes)
    get_property(_after GLOBAL PROPERTY _BBSTRO_BOARD_ERRORS)
    if(NOT _before STREQUAL _after)
        return()
    endif()
    list(LENGTH _codes _len)
    if(_form STREQUAL "FAREWELL")
        if(_len GREATER _BBSTRO_FAREWELL_ROOM)
            math(EXPR _over "${_len} - ${_BBSTRO_FAREWELL_ROOM}")
            _bbstro_fail("${name}" "${value}"
                "${_len} characters, ${_over} too many: ${_where} and the space after it must fit one row of an 80-column text screen (${_BBSTRO_FAREWELL_ROOM} characters)")
            return()
        endif()
    else()
        _bbstro_check_ink(${name} "${value}" "${_codes}")
    endif()
    _bbstro_literal("${_codes}" _lit)
    set(${out} "${_lit}" PARENT_SCOPE)
endfunction()

# --- Names of settings --------------------------------------------------------------------
# Edit distance between two names (insertions, deletions, substitutions), for suggestions.
function(_bbstro_distance a b out)
    string(LENGTH "${a}" _la)
    string(LENGTH "${b}" _lb)
    set(_row "")
    foreach(_j RANGE ${_lb})
        list(APPEND _row ${_j})
    endforeach()
    if(_la GREATER 0)
        foreach(_i RANGE 1 ${_la})
            math(EXPR _im "${_i} - 1")
            string(SUBSTRING "${a}" ${_im} 1 _ca)
            set(_new ${_i})
            set(_diag ${_im})
            if(_lb GREATER 0)
                foreach(_j RANGE 1 ${_lb})
                    math(EXPR _jm "${_j} - 1")
                    string(SUBSTRING "${b}" ${_jm} 1 _cb)
                    list(GET _row ${_j} _up)
                    list(GET _new ${_jm} _left)
                    set(_cost 1)
                    if(_ca STREQUAL _cb)
                        set(_cost 0)
                    endif()
                    math(EXPR _best "${_diag} + ${_cost}")
                    math(EXPR _t "${_up} + 1")
                    if(_t LESS _best)
                        set(_best ${_t})
                    endif()
                    math(EXPR _t "${_left} + 1")
                    if(_t LESS _best)
                        set(_best ${_t})
                    endif()
                    list(APPEND _new ${_best})
                    set(_diag ${_up})
                endforeach()
            endif()
            set(_row ${_new})
        endforeach()
    endif()
    list(GET _row ${_lb} _d)
    set(${out} ${_d} PARENT_SCOPE)
endfunction()

function(_bbstro_nearest name out)
    set(_bestName "")
    set(_best 1000)
    string(TOUPPER "${name}" _upper)  # bbstro_mail is nearest to BBSTRO_MAIL, not BBSTRO_NAME
    foreach(_known IN LISTS BBSTRO_BOARD_SETTINGS)
        _bbstro_distance("${_upper}" "${_known}" _d)
        if(_d LESS _best)
            set(_best ${_d})
            set(_bestName ${_known})
        endif()
    endforeach()
    set(${out} ${_bestName} PARENT_SCOPE)
endfunction()

# --- board.cmake --------------------------------------------------------------------------
# board_setting(NAME "value"), as board.cmake writes it. A function, not a macro: its
# value is taken as the caller wrote it and never expanded again.
function(board_setting)
    if(ARGC LESS 1)
        set_property(GLOBAL APPEND_STRING PROPERTY _BBSTRO_BOARD_ERRORS
            "\n  board.cmake: board_setting() needs a setting's name and its value in double quotes")
        return()
    endif()
    set(_name "${ARGV0}")
    if(NOT ARGC EQUAL 2)
        set_property(GLOBAL APPEND_STRING PROPERTY _BBSTRO_BOARD_ERRORS
            "\n  board.cmake: board_setting(${_name} ...) takes the setting's name and one value in double quotes (${ARGC} arguments given)")
        return()
    endif()
    if(NOT _name IN_LIST BBSTRO_BOARD_SETTINGS)
        _bbstro_nearest("${_name}" _near)
        set_property(GLOBAL APPEND_STRING PROPERTY _BBSTRO_BOARD_ERRORS
            "\n  board.cmake: there is no setting ${_name} (did you mean ${_near}?)")
        return()
    endif()
    get_property(_twice GLOBAL PROPERTY _BBSTRO_FILE_${_name} SET)
    if(_twice)
        set_property(GLOBAL APPEND_STRING PROPERTY _BBSTRO_BOARD_ERRORS
            "\n  board.cmake: ${_name} is set twice (keep one board_setting line for it)")
        return()
    endif()
    set_property(GLOBAL PROPERTY _BBSTRO_FILE_${_name} "${ARGV1}")
endfunction()

# --- The header ---------------------------------------------------------------------------
# Every setting's value from the variables _bbstro_value_<NAME> of the caller: checked,
# and written to `header` when all are good (only if its text changed, so nothing is
# rebuilt for nothing). Faults are collected in the global property _BBSTRO_BOARD_ERRORS.
function(bbstro_board_header header font)
    _bbstro_load_font("${font}")
    set(_fields "")
    foreach(_name IN LISTS BBSTRO_BOARD_SETTINGS)
        _bbstro_trim("${_bbstro_value_${_name}}" _value)
        _bbstro_setting(${_name} "${_value}" _init)
        string(APPEND _fields "    .${_BBSTRO_FIELD_${_name}} = ${_init},\n")
    endforeach()
    get_property(_errors GLOBAL PROPERTY _BBSTRO_BOARD_ERRORS)
    if(_errors OR header STREQUAL "")
        return()
    endif()
    file(WRITE "${header}.new"
"// board_data.h -- the board's data, written by the build from board.cmake; edit that file.
#pragma once

#include \"text/board.h\"

inline constexpr BoardData BOARD_DATA = {
${_fields}};
")
    file(COPY_FILE "${header}.new" "${header}" ONLY_IF_DIFFERENT)
    file(REMOVE "${header}.new")
endfunction()

# Reads board.cmake and the build's cache, checks, writes the header or stops.
function(bbstro_board_data header font)
    set_property(GLOBAL PROPERTY _BBSTRO_BOARD_ERRORS "")
    set(_defaults OFF)
    if(ARGC GREATER 2 AND ARGV2 STREQUAL "DEFAULTS")
        set(_defaults ON)
    endif()
    if(NOT _defaults)
        foreach(_name IN LISTS BBSTRO_BOARD_SETTINGS)
            set_property(GLOBAL PROPERTY _BBSTRO_FILE_${_name})
        endforeach()
        include("${PROJECT_SOURCE_DIR}/board.cmake")
    endif()
    foreach(_name IN LISTS BBSTRO_BOARD_SETTINGS)
        set(_bbstro_value_${_name} "${_BBSTRO_DEFAULT_${_name}}")
        if(_defaults)
            continue()
        endif()
        get_property(_inFile GLOBAL PROPERTY _BBSTRO_FILE_${_name} SET)
        get_property(_fileValue GLOBAL PROPERTY _BBSTRO_FILE_${_name})
        if(DEFINED CACHE{${_name}})
            set(_bbstro_value_${_name} "$CACHE{${_name}}")
            set(_used "${${_name}}")  # read once as a variable too: CMake then knows a -D value was used
            _bbstro_trim("$CACHE{${_name}}" _cached)
            _bbstro_trim("${_fileValue}" _filed)
            if(_inFile AND NOT _cached STREQUAL _filed)
                message(NOTICE "${_name}: the -D value \"${_cached}\" in this build's cache wins over board.cmake's \"${_filed}\" (drop it with -U${_name})")
            endif()
        elseif(_inFile)
            set(_bbstro_value_${_name} "${_fileValue}")
        endif()
    endforeach()
    bbstro_board_header("${header}" "${font}")
    get_property(_errors GLOBAL PROPERTY _BBSTRO_BOARD_ERRORS)
    if(_errors)
        message(FATAL_ERROR "The board's data does not fit the show (edit board.cmake or the -D value):${_errors}\n")
    endif()
endfunction()
