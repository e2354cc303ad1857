// board.h -- the board's own data as the build puts it in: addresses, dial-up numbers
// and the group names of the second page. The values come from board.cmake, checked
// there against the layout; board_data.h (written by the build) holds BOARD_DATA.
#pragma once

struct BoardData {
    const char* mail;   // first page line 9
    const char* node;   // first page line 10, FidoNet zone:net/node.point
    const char* dial1;  // first page line 15 and the farewell
    const char* dial2;  // first page line 16 and the farewell
    // Second page: the names of each line, in the counts the layout has.
    const char* worldHq[2];
    const char* polishHq1[4];
    const char* polishHq2[4];
    const char* polishHq3[3];
    const char* distro1[4];
    const char* distro2[4];
    const char* distro3[5];
    const char* distro4[5];
    const char* more1[3];
    const char* more2[3];
};
