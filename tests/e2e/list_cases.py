"""Prints the id of every test case in the given test modules, one a line
(module.Class.test), so that each case can run as a test of its own."""

import sys
import unittest


def ids(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from ids(item)
        else:
            yield item.id()


def main():
    loader = unittest.TestLoader()
    for module in sys.argv[1:]:
        for case in ids(loader.loadTestsFromName(module)):
            print(case)


if __name__ == "__main__":
    main()
