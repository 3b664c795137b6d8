/*
 * Hands the process arguments to runVarneloApp and returns its result as exit status.
 */
#include "main/app_entry.h"

int main(int argc, char **argv)
{
    return varnelo::runVarneloApp(argc, argv);
}
