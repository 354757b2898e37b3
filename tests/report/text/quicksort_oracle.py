#!/usr/bin/env python3
"""The storage unit's quicksort, written from its description: sorts float keys compared as
round(key * 100) and prints the original indexes in sorted order.

Usage: quicksort_oracle.py KEY [KEY ...]
"""
import sys


def sort(a, cmp, lo, hi):
    if lo >= hi:
        return
    pivot = a[(lo + hi) // 2]
    i, j = lo, hi
    while i <= j:
        while cmp(a[i], pivot) < 0:
            i += 1
        while cmp(pivot, a[j]) < 0:
            j -= 1
        if i <= j:
            a[i], a[j] = a[j], a[i]
            i += 1
            j -= 1
    if lo < j:
        sort(a, cmp, lo, j)
    if i < hi:
        sort(a, cmp, i, hi)


def key_cmp(x, y):
    a, b = round(x[0] * 100), round(y[0] * 100)
    return (a > b) - (a < b)


keys = [float(k) for k in sys.argv[1:]]
items = [(k, i) for i, k in enumerate(keys)]
sort(items, key_cmp, 0, len(items) - 1)
print(" ".join(str(i) for _, i in items))
