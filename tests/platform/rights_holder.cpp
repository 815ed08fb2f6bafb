// A program that, installed set-user-ID root and started by an ordinary user, takes root's rights
// for good and then lingers: a child its parent may no longer signal, as a program that pkexec
// started once the rights were granted.
#include <unistd.h>

int main() {
  if (setresuid(0, 0, 0) != 0) return 2;
  sleep(60);
  return 0;
}
