// See source_path_form.h.
#include "source_path_form.h"

namespace {

bool IsReadable(const AnsiPathConversion& path)
{
    return path.made && path.lossless && path.size < ANSI_PATH_LIMIT;
}

} // namespace

SourcePathForm ChooseSourcePathForm(const AnsiPathConversion& given, const AnsiPathConversion& shortForm)
{
    if (IsReadable(given))
        return SOURCE_PATH_AS_GIVEN;
    if (IsReadable(shortForm))
        return SOURCE_PATH_SHORT;
    return SOURCE_PATH_NONE;
}
