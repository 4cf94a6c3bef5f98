#pragma once

// The program: admits one instance, runs the user interface until it closes and returns the
// event loop's exit code (0 at once when another instance runs).
int qMain(int argc, char** argv);
