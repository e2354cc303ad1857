// main.cpp -- bbstro, the show in a window: the entry point. The show takes no arguments and reads nothing.
#include "driver/driver.h"

int main() { runShow(); }
