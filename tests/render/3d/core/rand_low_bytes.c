/* Prints the low byte of each of the first N values of rand() after srand(0). */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    int n = argc > 1 ? atoi(argv[1]) : 0;
    srand(0);
    for (int i = 0; i < n; ++i)
        printf("%d\n", rand() & 0xff);
    return 0;
}
