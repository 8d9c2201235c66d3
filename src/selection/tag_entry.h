// The entry screen of "/INPUT": the user types the tagline, and it joins the tagline file.
#pragma once

namespace qcar {

/// Asks for a tagline, makes it currentTag and appends it to the tagline file, which is left
/// open for the writer's close.
void enterTag();

}  // namespace qcar
