// Placeholder until the lister lands: the random choice.
#include "selection/lister.h"

#include "selection/random_chooser.h"

namespace qcar {

void runLister() { chooseRandomTag(); }

}  // namespace qcar
