#pragma once
// A folder with no place in the stack.
