// Placeholder for the desktop shell.
