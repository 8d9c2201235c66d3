// The two screens of a tagline file that gives nothing to choose, and the end they lead to.
#pragma once

namespace qcar {

/// For a tagline file that is empty or was missing: "No taglines found!" over the status line,
/// the advice on the tagline file's place and its lines, then the end.
[[noreturn]] void noTaglines();

/// For a tagline file in which no line can ever be chosen (only blank, comment and marker
/// lines, or redirects that lead round to such files): "No usable taglines found!" in the same
/// shape, then the end.
[[noreturn]] void noUsableTaglines();

}  // namespace qcar
