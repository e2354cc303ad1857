// board.h -- the board's own data as the build puts it in: its name, the fixed lines of
// both pages, addresses, dial-up numbers, the group names of the second page and the
// farewell's last two lines and its form of the name, as code page 437 bytes. board_data.h (written by the build
// from board.cmake, checked by board_check.h) holds BOARD_DATA; board_layout.h says which
// setting each field is and where it shows.
#pragma once

struct BoardData {
    const char* name;    // first page line 2 (the title) and farewell lines 1 and 2
    const char* pageA4;  // first page lines 4 to 8: country, slogan, speed, files, hours
    const char* pageA5;
    const char* pageA6;
    const char* pageA7;
    const char* pageA8;
    const char* mail;     // first page line 9
    const char* node;     // first page line 10, FidoNet zone:net/node.point
    const char* pageA12;  // first page lines 12 and 13: the sysops
    const char* pageA13;
    const char* dial1;  // first page line 15 and the farewell
    const char* dial2;  // first page line 16 and the farewell
    // Second page: the headings, the names of each line in the counts the layout has,
    // and the slogan.
    const char* pageB2;
    const char* worldHq[2];
    const char* pageB4;
    const char* polishHq1[4];
    const char* polishHq2[4];
    const char* polishHq3[3];
    const char* pageB8;
    const char* distro1[4];
    const char* distro2[4];
    const char* distro3[5];
    const char* distro4[5];
    const char* more1[3];
    const char* more2[3];
    const char* pageB15;
    const char* farewell3;  // the farewell's last two lines, without the space that ends each
    const char* farewell4;
    // The name as the farewell prints it, printable ASCII; empty: the name's own ASCII
    // form (farewellNameOf).
    const char* farewellName;
    // Who made the art and for which group, for the ANSI picture's SAUCE record (at most
    // 20 characters each; empty when not given). Nothing of the show draws them.
    const char* author;
    const char* group;
};
