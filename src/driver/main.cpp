// main.cpp -- the entry point. The show takes no arguments and reads nothing.
#include "driver/driver.h"

int main() { runShow(); }
