// A skin description: a readable text of colours and shapes, one command a line, coordinates in
// skin units (the 240 x 125 grid) that the canvas scales to its pixels.
//
//   canvas 480 250 [transparent]       picture size in pixels (before any shape); transparent: only
//                                      the shapes cover it, written with its alpha (an icon)
//   units 240 125                      the grid the coordinates are given in
//   color NAME #rrggbb[aa] | $OTHER    a named colour; $NAME refers to it wherever a colour goes
//   clip X Y W H | clip none           later shapes are cut to this box
//   rect X Y W H PAINT                 PAINT: COLOUR | vgrad COLOUR COLOUR | hgrad COLOUR COLOUR
//   round X Y W H RADIUS PAINT            | stroke WIDTH COLOUR (inside the box / on the path)
//   ellipse CX CY RX RY PAINT
//   circle CX CY R PAINT
//   line X1 Y1 X2 Y2 WIDTH COLOUR      round caps
//   arc CX CY R FROM TO WIDTH COLOUR   degrees, 0 to the right, counter-clockwise; round caps
//   poly PAINT : X1 Y1 X2 Y2 ...       filled, non-zero winding
//   gear CX CY OUTER INNER TEETH PAINT
//   noise X Y W H AMOUNT SEED          fixed grain of +-AMOUNT (0..1) brightness
//   define NAME ... end                a group of commands, drawn by
//   use NAME DX DY                     with every coordinate moved by (DX, DY); colours are looked up
//                                      when the group is drawn, so "color" before "use" recolours it
//   include FILE                       the lines of another description (beside this one)
// '#' followed by a space (or ending the line) starts a comment.
#pragma once

#include <functional>
#include <string>

#include "canvas.h"

// Reads an included file by the name the description gives; false when there is none.
using IncludeLoader = std::function<bool(const std::string& name, std::string* text)>;

// Paints the description onto a new canvas; false with "NAME:LINE: what" in error on bad input.
bool RunDescription(const std::string& name, const std::string& text, const IncludeLoader& load, Canvas* canvas,
                    std::string* error);
