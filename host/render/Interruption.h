// Ctrl-C during a render: the first one asks the render loop to stop and
// clean up its temporary files; the default handling returns for a second.
#pragma once

namespace ffglrender {

void CatchInterruption();
bool Interrupted();

} // namespace ffglrender
