// Readable labels of the device layer's numbers for the input log: action
// semantics, configuration items (input codes), mapping ways, joystick data
// offsets and device types with their subtypes.
#pragma once
#include <cstdint>

#include "foundation/oz_Basic.h"

extern const ozKeyword g_action_label_table[22];
extern const ozKeyword g_config_item_table[41];
extern const ozKeyword g_mapping_way_table[8];
extern const ozKeyword g_joystick_object_table[21];
extern const ozKeyword g_device_type_table[70];

const char* action_label(uint32_t semantic);
const char* config_item_label(uint32_t code);
const char* mapping_way_label(uint32_t how);
const char* joystick_object_label(uint32_t offset);

// The texts of a device type word (type in the low byte, subtype in the
// next): the subtype is looked up from the type's own row on, so the type
// answers for a subtype it does not define when no later row has it. A type
// without a row reads "@undefine" for both.
void device_description(uint32_t type_word, const char** type_text, const char** subtype_text);
