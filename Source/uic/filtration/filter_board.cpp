#include "filtration/filter_board.h"

namespace {

constexpr std::uint8_t NO_VAT = 2;

}  // namespace

// No filter-board object exists yet: it serves no vat.
QActive* FIB_GetAO() { return nullptr; }

void FIB_start() {}

std::uint8_t FIB_activeVatGet(QActive* /*me*/) { return NO_VAT; }

// Without the object no filter board has answered.
std::uint8_t FIB_isPresent(QActive* /*me*/) { return 0; }

std::uint8_t FIB_isDuplicateUnit() { return 0; }

std::uint8_t FIB_disposeValveClosedGet(QActive* /*me*/) { return 0; }

std::uint8_t FIB_returnDoneGet(std::uint8_t /*vat*/) { return 0; }
