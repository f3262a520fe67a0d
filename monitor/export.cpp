// Saving the results table and the log as text files.
#include "monitor.h"

void SaveResult()
{
}

void SaveLog()
{
}
