// Registration of the graphics area's script commands (pages, pictures, pixel operations,
// scaling, sprites, composition and presentation).
#pragma once

void GraphicsCommandsRegister();
