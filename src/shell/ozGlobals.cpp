// Every global object of the process, in its fixed order of construction;
// they are destroyed in the reverse order at exit.
#include "audio/ozAudio.h"
#include "editor/ozEditWork.h"
#include "foundation/oz.h"
#include "foundation/ozGlobal.h"
#include "foundation/ozMath.h"
#include "graphics/ozDraw.h"
#include "input/ozAssign.h"

ozEditWork g_edit_work;
ozGlobalRegistry g_registry;
ozLeakCheck g_leak_check;
ozRoot g_root;
ozCounters g_counters;
ozCounter g_array_counter("array", false);
ozDevelop g_flag_develop;
ozControll g_controll;
ozApproxData g_approx_data;
ozMathematics g_mathematics;
ozCanvas g_canvas;
ozEasel g_easel;
ozDrawMatrix identity_world;
ozDrawMatrix product_world;
ozDrawMatrix translation_world;
ozDrawMatrix posture_world;
ozDrawMatrix projection_matrix;
ozDrawMatrix screen_matrix;
ozAssignMaterial g_assign_material;
// The menu material comes here as its subsystem arrives.
ozAudioMaterial g_audio;
