// Batch evaluation: many points of one slot in one call.
