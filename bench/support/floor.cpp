// A program that does nothing: linked to the shared libraries of a program of ours, its start is
// the floor under that program's start, what the loader and the libraries' own set-up cost.
int main() { return 0; }
