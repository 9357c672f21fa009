/*
 * Keeps the slots in function-local thread_local objects, built on a thread's first call.
 */
#include "pptx_slots.hpp"

namespace kestova::ooxml::pptx {

ImportSlots& import_slots() {
    thread_local ImportSlots slots;
    return slots;
}

ExportSlots& export_slots() {
    thread_local ExportSlots slots;
    return slots;
}

}  // namespace kestova::ooxml::pptx
