// window.h -- what bbstro's command line tells the window's platform beyond the show.
#pragma once

// The show ends by itself `seconds` after this call, as a key would (a kiosk, a login
// screen); 0: only a key ends it. Call before runShow().
void endShowAfter(int seconds);
