// Every global object of the process, in its fixed order of construction;
// they are destroyed in the reverse order at exit.
#include <iterator>

#include "actors/ozActi.h"
#include "actors/ozArms.h"
#include "actors/ozHit.h"
#include "actors/ozReport.h"
#include "actors/ozSubj.h"
#include "audio/ozAudio.h"
#include "editor/ozEdit.h"
#include "editor/ozEditWork.h"
#include "foundation/oz.h"
#include "foundation/ozGlobal.h"
#include "foundation/ozMath.h"
#include "foundation/ozPart.h"
#include "graphics/ozDraw.h"
#include "graphics/ozEffect.h"
#include "graphics/ozGauge.h"
#include "graphics/ozVisi.h"
#include "input/ozAssign.h"
#include "shell/ozFunc.h"
#include "shell/ozMenu.h"
#include "terrain/ozTopo.h"

// The drawing layer's render-mode keywords, read by the part records below
// it (a constant: it needs no construction).
const ozRenderModeTable g_render_modes = {g_render_mode_table, int(std::size(g_render_mode_table)), lookup_render_mode};

// The "@mode" action of triggers binds a mode of the function-key panel (a
// constant as well).
ozTriggerModeSwitch g_trigger_mode_switch = [](int32_t mode) { return g_func.mode(g_registry.input.get(), mode, false); };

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
ozVisibleMaterial g_visible_material;
ozAssignMaterial g_assign_material;
ozMenuMaterial g_menu;
ozAudioMaterial g_audio;
ozEffectMaterial g_effect;
ozTopographyControll g_topography;
ozHit g_hit;
ozTotalReport g_total_report;
ozArmsMaterial g_arms;
ozActiveMaterial g_active;
ozSubjectMaterial g_subject;
ozGaugeDetabase g_gauge_detabase[oz_gauge_slots];
ozGauge g_gauge;
ozFuncMaterial g_func;
ozEditMaterial g_edit;
