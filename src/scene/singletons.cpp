// The program's global objects, defined in one place so that they are built in this order
// before the main function and destroyed in the reverse order at exit: the scene's shutdown
// and the application object's log outlive nothing they use.
#include "app/d3d_app.h"
#include "app/joystick_input.h"
#include "app/sound_device.h"
#include "app/speech.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"

d3d_app app;
joystick_input joysticks;
sound_device sound_card;
speech narrator;
scene_proxie proxie;
scene world;
