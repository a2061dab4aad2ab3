/*
 * Hands the command line to run; main returns 0 once run returns.
 */
#include "shell/run.h"

int main(int argc, char** argv) { orvale_app_lib::run(argc, argv); }
