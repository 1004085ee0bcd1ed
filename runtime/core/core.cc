// Placeholder for the runtime core.
