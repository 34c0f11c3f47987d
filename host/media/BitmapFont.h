// Labels burnt into pictures (contact sheets, the style sheet): a 5×7 pixel font of capitals,
// digits and a little punctuation, drawn at an integer scale on a dark plate so it reads on any
// picture. Lower case is drawn as capitals; anything else as '?'.
#pragma once

#include <string>
#include <vector>

namespace host {

int LabelWidth(const std::string& text, int scale);
int LabelHeight(int scale);

// Draws into premultiplied RGBA (rows bottom to top) with the label's top-left corner at column
// `x`, `yFromTop` rows below the top edge; clipped to the picture.
void DrawLabel(std::vector<float>& rgba, int width, int height, int x, int yFromTop, const std::string& text,
               int scale);

}  // namespace host
